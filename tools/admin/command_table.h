#pragma once

#include <string_view>

namespace pelorin::admin {

// Which secrets a command needs besides its plain arguments.
enum class SecretNeed { kNone, kAdmin, kAdminAndNewAdmin, kAdminAndAccount };

// One command of the command line and the session keyword it runs.
struct CommandInfo {
    std::string_view name;
    std::string_view keyword;
    // Name of the one plain argument shown in usage texts; empty when there is none.
    std::string_view argumentName;
    SecretNeed secrets;
    // probe and watch print monitoring status lines instead of the conversation.
    bool isMonitor;
};

// nullptr for an unknown name.
const CommandInfo* FindCommand(std::string_view name);

}  // namespace pelorin::admin
