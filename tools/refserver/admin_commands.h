#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "account_store.h"
#include "log_mail.h"
#include "server_log.h"

namespace pelorin::refserver {

// What a command may touch: the stored data, the log and the outbox.
struct ServerServices {
    AccountStore& store;
    ServerLog& log;
    LogMailer& mailer;
};

enum class Keyword { kNone, kApwd, kAusr, kEusr, kDusr, kQusr, kVlog, kRsta };

// The keyword a decoded keyword line names, compared without regard to case.
std::optional<Keyword> ParseKeyword(std::string_view text);
const char* KeywordName(Keyword keyword);

// How many argument lines follow the keyword, and the 334 prompt that asks for argument
// `index` (0-based).
std::size_t ArgumentCount(Keyword keyword);
std::string ArgumentPrompt(Keyword keyword, std::size_t index);

struct CommandResult {
    std::string reply;    // one or more CR LF terminated reply lines
    std::string logText;  // what the log says about it; never a password
    bool restart = false;
};

// Runs a command whose arguments have all arrived. A change is on disk before its 250.
CommandResult RunCommand(Keyword keyword, const std::vector<std::string>& arguments,
                         ServerServices& services);

}  // namespace pelorin::refserver
