#pragma once

#include <string_view>

#include "protocol/admin_vocabulary.h"

namespace pelorin::admin {

// One command of the command line and the session keyword it runs. What the keyword carries
// (and which of it is secret) is the protocol vocabulary's.
struct CommandInfo {
    std::string_view name;
    std::string_view keyword;
    // probe and watch print monitoring status lines instead of the conversation.
    bool isMonitor;
    // import and reset-passwords: one command for each row of an account file.
    bool isBulk = false;

    const KeywordInfo& Vocabulary() const;
    // Name of the one plain argument (account or recipient) shown in usage texts; empty when
    // the command takes none.
    std::string_view ArgumentName() const;
};

// nullptr for an unknown name.
const CommandInfo* FindCommand(std::string_view name);

}  // namespace pelorin::admin
