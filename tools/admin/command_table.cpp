#include "command_table.h"

#include <array>

namespace pelorin::admin {

namespace {

constexpr std::array<CommandInfo, 10> kCommands{{
    {"login", "NONE", "", SecretNeed::kAdmin, false},
    {"passwd", "APWD", "", SecretNeed::kAdminAndNewAdmin, false},
    {"add", "AUSR", "ACCOUNT", SecretNeed::kAdminAndAccount, false},
    {"edit", "EUSR", "ACCOUNT", SecretNeed::kAdminAndAccount, false},
    {"delete", "DUSR", "ACCOUNT", SecretNeed::kAdmin, false},
    {"list", "QUSR", "", SecretNeed::kAdmin, false},
    {"send-log", "VLOG", "RECIPIENT", SecretNeed::kAdmin, false},
    {"restart", "RSTA", "", SecretNeed::kAdmin, false},
    {"probe", "TEST", "", SecretNeed::kNone, true},
    {"watch", "TEST", "", SecretNeed::kNone, true},
}};

}  // namespace

const CommandInfo* FindCommand(std::string_view name) {
    for (const CommandInfo& command : kCommands) {
        if (command.name == name) return &command;
    }
    return nullptr;
}

}  // namespace pelorin::admin
