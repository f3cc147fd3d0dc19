#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "admin_commands.h"
#include "log_rate_limit.h"

namespace pelorin::refserver {

// What the connection does after a line.
struct LineOutcome {
    std::string reply;        // CR LF terminated reply lines to send
    bool close = false;       // close the connection once the reply is out
    std::string closeReason;  // for the log, when closing
    bool restart = false;     // restart the server once this connection has ended
    // With deferred checks: a password waits in TakePassword(); nothing is sent until
    // PasswordChecked() gives the reply.
    bool checkPassword = false;
};

// Whether the dialogue checks the admin password itself or leaves it to its owner, which
// checks it off the serving thread and under the server's limits.
enum class PasswordChecks { kInline, kDeferred };

// The server half of one connection's administration dialogue: a greeting, HELO/EHLO, then
// ADMN followed by base64 lines (password, keyword, arguments), each acknowledged with 334
// until the command runs. After a command, or after any refusal, the connection is back at
// the point where ADMN may start the next one.
class AdminDialogue {
public:
    // `log` is the connection's and outlives the dialogue.
    AdminDialogue(ServerServices& services, ConnectionLog& log,
                  PasswordChecks checks = PasswordChecks::kInline);
    AdminDialogue(const AdminDialogue&) = delete;
    AdminDialogue& operator=(const AdminDialogue&) = delete;
    ~AdminDialogue();

    static std::string Greeting();
    LineOutcome HandleLine(std::string_view line);
    // True once the admin password has been accepted on this connection.
    bool LoggedIn() const { return loggedIn; }
    // Wrong passwords so far on this connection.
    int FailedLogins() const { return failedLogins; }
    // The password a deferred check is for; the dialogue keeps no copy.
    std::string TakePassword();
    // The outcome of the check the last password line asked for.
    LineOutcome PasswordChecked(bool matched);

private:
    enum class Stage { kGreeted, kIntroduced, kPassword, kKeyword, kArguments };

    LineOutcome HandlePlainLine(std::string_view line);
    LineOutcome HandlePassword(std::string_view password);
    LineOutcome HandleKeyword(std::string_view text);
    LineOutcome HandleArgument(std::string value);
    LineOutcome RunPendingCommand();
    LineOutcome Reply(std::string_view reply, std::string_view logText);

    ServerServices& services;
    ConnectionLog& log;
    PasswordChecks checks;
    std::string pendingPassword;
    Stage stage = Stage::kGreeted;
    Keyword keyword = Keyword::kNone;
    std::vector<std::string> arguments;
    int failedLogins = 0;
    bool loggedIn = false;
};

}  // namespace pelorin::refserver
