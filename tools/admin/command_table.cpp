/*
 * Maps command-line names to session keywords through a fixed table searched in order, and derives
 * from each keyword's protocol vocabulary the argument name used in usage texts. Bulk commands
 * reuse the add and edit keywords but take a file instead.
 */
#include "command_table.h"

#include <array>

namespace pelorin::admin {

namespace {

// probe and watch share one keyword, as do add and import, and edit and reset-passwords; only the
// fourth field, false by default, tells the bulk ones apart.
constexpr std::array<CommandInfo, 12> kCommands{{
    {"login", kLoginKeyword, false},
    {"passwd", kChangeAdminPasswordKeyword, false},
    {"add", kAddAccountKeyword, false},
    {"edit", kEditAccountKeyword, false},
    {"delete", kDeleteAccountKeyword, false},
    {"list", kListAccountsKeyword, false},
    {"send-log", kSendLogKeyword, false},
    {"restart", kRestartKeyword, false},
    {"probe", kProbeKeyword, true},
    {"watch", kProbeKeyword, true},
    {"import", kAddAccountKeyword, false, true},
    {"reset-passwords", kEditAccountKeyword, false, true},
}};

}  // namespace

// Every keyword of the table is in the vocabulary.
const KeywordInfo& CommandInfo::Vocabulary() const {
    return *FindKeyword(keyword);
}

std::string_view CommandInfo::ArgumentName() const {
    if (isBulk) return "FILE";
    const KeywordInfo& vocabulary = Vocabulary();
    // The first account or recipient role found names the argument; password roles are passed
    // over, so a keyword that carries only passwords yields empty.
    for (std::size_t i = 0; i < vocabulary.argumentCount; ++i) {
        switch (vocabulary.arguments[i].role) {
            case ArgumentRole::kAccount:
                return "ACCOUNT";
            case ArgumentRole::kRecipient:
                return "RECIPIENT";
            case ArgumentRole::kNewAdminPassword:
            case ArgumentRole::kAccountPassword:
                break;
        }
    }
    return {};
}

// The returned pointer is into the static table, so it stays valid for the whole program.
const CommandInfo* FindCommand(std::string_view name) {
    for (const CommandInfo& command : kCommands) {
        if (command.name == name) return &command;
    }
    return nullptr;
}

}  // namespace pelorin::admin
