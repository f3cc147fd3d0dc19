/*
 * Describes and runs the admin keywords. One table gives each keyword its name and its number of
 * argument lines. ParseKeyword and the lookup helpers read that table, and the dialogue uses them
 * to decide how many 334 prompts to send. RunCommand then applies the command to the account
 * store, the log or the mailer. It returns the reply lines together with one log line that carries
 * the reply's three-digit code and, where the store gives one, the error.
 */
#include "admin_commands.h"

#include <array>

#include "log_text.h"

namespace pelorin::refserver {
namespace {

struct KeywordInfo {
    Keyword keyword;
    const char* name;
    std::size_t arguments;
};

// ArgumentCount reads the arguments column. AUSR and EUSR take a name and then a password, and
// APWD, DUSR and VLOG take one line each.
constexpr std::array<KeywordInfo, 8> kKeywords = {{
    {Keyword::kNone, "NONE", 0},
    {Keyword::kApwd, "APWD", 1},
    {Keyword::kAusr, "AUSR", 2},
    {Keyword::kEusr, "EUSR", 2},
    {Keyword::kDusr, "DUSR", 1},
    {Keyword::kQusr, "QUSR", 0},
    {Keyword::kVlog, "VLOG", 1},
    {Keyword::kRsta, "RSTA", 0},
}};

// How much of the log a mailed copy carries at most.
constexpr std::size_t kMailedLogBytes = 512 * 1024;

// A keyword missing from the table falls back to the NONE entry.
const KeywordInfo& InfoOf(Keyword keyword) {
    for (const auto& info : kKeywords) {
        if (info.keyword == keyword) return info;
    }
    return kKeywords[0];
}

// Only a to z change, so bytes outside ASCII compare unchanged.
char UpperAscii(char c) {
    return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
}

std::string Line(std::string_view text) {
    return std::string(text) + "\r\n";
}

// Done("250 OK", "NONE") gives the reply "250 OK\r\n" and the log text "NONE: 250".
CommandResult Done(std::string_view reply, std::string logText) {
    return {Line(reply), std::move(logText) + ": " + std::string(reply.substr(0, 3))};
}

// Reply and log text for a store refusal that several commands share.
CommandResult Refusal(AccountStore::Result result, const std::string& logText,
                      const std::string& error) {
    // Every caller passes a result other than kDone, so kDone never reaches this switch. It ends
    // with kNotSaved at the "could not be saved" reply.
    switch (result) {
        case AccountStore::Result::kExists:
            return Done("550 Account already exists", logText + " (exists)");
        case AccountStore::Result::kMissing:
            return Done("550 No such account", logText + " (missing)");
        case AccountStore::Result::kBadName:
            return Done("553 Invalid account name", logText + " (bad name)");
        case AccountStore::Result::kBadPassword:
            return Done("554 Password refused: empty or holds a NUL byte",
                        logText + " (bad password)");
        case AccountStore::Result::kUnconfirmed:
            // The store on disk has changed: saying "nothing changed" would be false.
            return Done("451 Local error: the change was made but the disk did not confirm it",
                        logText + " (made, unconfirmed: " + error + ")");
        case AccountStore::Result::kNotSaved:
        case AccountStore::Result::kDone:
            break;
    }
    return Done("451 Local error: the change could not be saved",
                logText + " (not saved: " + error + ")");
}

CommandResult ListAccounts(const AccountStore& store) {
    const auto names = store.AccountNames();
    CommandResult result;
    // Each name goes out as a continuation line. Two names give "250-a", "250-b" and then "250 2
    // accounts". The log gets only the count.
    for (const auto& name : names) result.reply += Line("250-" + name);
    const std::string count = std::to_string(names.size());
    result.reply += Line("250 " + count + (names.size() == 1 ? " account" : " accounts"));
    result.logText = "QUSR: 250 (" + count + " listed)";
    return result;
}

CommandResult MailLog(const std::string& recipient, ServerServices& services) {
    const std::string logText = "VLOG to=" + LoggableText(recipient);
    // The address is checked before anything is read from the log or handed to the mailer.
    if (!IsValidRecipient(recipient)) {
        return Done("553 Invalid recipient address", logText + " (bad address)");
    }
    std::string error;
    const MailResult mailed =
        services.mailer.Send(recipient, services.log.MailText(kMailedLogBytes), error);
    switch (mailed.outcome) {
        case WriteOutcome::kNotWritten:
            return Done("451 Local error: the log could not be written",
                        logText + " (" + error + ")");
        case WriteOutcome::kUnconfirmed:
            return Done("451 Local error: the log was written but the disk did not confirm it",
                        logText + " file=" + mailed.fileName + " (unconfirmed: " + error + ")");
        case WriteOutcome::kWritten:
            break;
    }
    return Done("250 Log mailed to " + recipient, logText + " file=" + mailed.fileName);
}

}  // namespace

std::optional<Keyword> ParseKeyword(std::string_view text) {
    for (const auto& info : kKeywords) {
        const std::string_view name = info.name;
        if (text.size() != name.size()) continue;
        bool same = true;
        // The input is upper-cased and the table name is not, so "apwd", "ApWd" and "APWD" all
        // match APWD.
        for (std::size_t i = 0; i < name.size(); ++i) same = same && UpperAscii(text[i]) == name[i];
        if (same) return info.keyword;
    }
    return std::nullopt;
}

const char* KeywordName(Keyword keyword) {
    return InfoOf(keyword).name;
}

std::size_t ArgumentCount(Keyword keyword) {
    return InfoOf(keyword).arguments;
}

std::string ArgumentPrompt(Keyword keyword, std::size_t index) {
    switch (keyword) {
        case Keyword::kApwd:
            return Line("334 New admin password");
        case Keyword::kAusr:
        case Keyword::kEusr:
            // Only AUSR and EUSR use index: 0 asks for the name, and any later index asks for the
            // password.
            return Line(index == 0 ? "334 Account name" : "334 Account password");
        case Keyword::kDusr:
            return Line("334 Account name");
        case Keyword::kVlog:
            return Line("334 Recipient address");
        default:
            return Line("334 Next");
    }
}

CommandResult RunCommand(Keyword keyword, const std::vector<std::string>& arguments,
                         ServerServices& services) {
    AccountStore& store = services.store;
    std::vector<std::string> padded = arguments;
    // The copy is made exactly two long. Missing arguments become empty strings, which the store
    // then refuses as a bad name or password.
    padded.resize(2);
    const auto argument = [&](std::size_t i) -> const std::string& { return padded[i]; };
    // For every keyword this is the first argument. It is an account name only in the AUSR, EUSR
    // and DUSR branches.
    const std::string& account = padded[0];
    const std::string accountLog = "account=" + LoggableText(account);
    std::string error;

    switch (keyword) {
        case Keyword::kNone:
            return Done("250 Admin password accepted", "NONE");
        case Keyword::kApwd: {
            const auto result = store.SetAdminPassword(argument(0), error);
            if (result != AccountStore::Result::kDone) return Refusal(result, "APWD", error);
            return Done("250 Admin password changed", "APWD");
        }
        case Keyword::kAusr: {
            const auto result = store.AddAccount(account, argument(1), error);
            if (result != AccountStore::Result::kDone) {
                return Refusal(result, "AUSR " + accountLog, error);
            }
            // The reply repeats the name as received, while the log gets only its LoggableText
            // form.
            return Done("250 Account " + account + " added", "AUSR " + accountLog);
        }
        case Keyword::kEusr: {
            const auto result = store.SetAccountPassword(account, argument(1), error);
            if (result != AccountStore::Result::kDone) {
                return Refusal(result, "EUSR " + accountLog, error);
            }
            return Done("250 Password of account " + account + " changed", "EUSR " + accountLog);
        }
        case Keyword::kDusr: {
            const auto result = store.DeleteAccount(account, error);
            if (result != AccountStore::Result::kDone) {
                return Refusal(result, "DUSR " + accountLog, error);
            }
            return Done("250 Account " + account + " deleted", "DUSR " + accountLog);
        }
        case Keyword::kQusr:
            return ListAccounts(store);
        case Keyword::kVlog:
            return MailLog(argument(0), services);
        case Keyword::kRsta: {
            CommandResult result = Done("250 Restarting", "RSTA");
            // The command only signals the restart. RunPendingCommand passes the flag on, and
            // something outside this code acts on it.
            result.restart = true;
            return result;
        }
    }
    // Reached only for a Keyword value that the switch does not list.
    return Done("502 Unknown command keyword", "unknown keyword");
}

}  // namespace pelorin::refserver
