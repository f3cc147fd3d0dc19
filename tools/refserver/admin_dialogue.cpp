/*
 * Runs one admin connection line by line through a stage machine. Before ADMN, lines are plain
 * commands. After ADMN, each line must be strict base64 and holds, in turn, the password, a
 * keyword, and that keyword's arguments. With kInline the password is checked at once. Otherwise
 * the outcome asks the caller to check it: the caller takes it with TakePassword and reports back
 * through PasswordChecked. Any error, and the end of every command, returns the stage to
 * kIntroduced.
 */
#include "admin_dialogue.h"

#include <string.h>

#include <utility>

#include "log_text.h"
#include "strict_base64.h"

namespace pelorin::refserver {
namespace {

// Failed passwords one connection may try before it is closed.
constexpr int kMaxFailedLogins = 3;

// The command word of a plain line (up to the first blank), upper-cased.
std::string VerbOf(std::string_view line) {
    // "ehlo mail.example" gives "EHLO". A line with no blank is taken whole.
    std::string verb;
    for (const char c : line.substr(0, line.find(' '))) {
        verb += c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
    }
    return verb;
}

}  // namespace

AdminDialogue::AdminDialogue(ServerServices& serverServices, ConnectionLog& connectionLog,
                             PasswordChecks passwordChecks)
    : services(serverServices), log(connectionLog), checks(passwordChecks) {}

AdminDialogue::~AdminDialogue() {
    // Wipes a password that was handed off but never taken, before its buffer is freed.
    explicit_bzero(pendingPassword.data(), pendingPassword.size());
}

std::string AdminDialogue::TakePassword() {
    // Leaves pendingPassword empty, so the destructor has nothing left to wipe.
    return std::exchange(pendingPassword, std::string());
}

std::string AdminDialogue::Greeting() {
    return "220 pelorin-refserver ready\r\n";
}

LineOutcome AdminDialogue::Reply(std::string_view reply, std::string_view logText) {
    // Plain replies go through Write. Login success and command results use WriteAlways.
    log.Write(std::string(logText) + ": " + std::string(reply.substr(0, 3)));
    LineOutcome outcome;
    outcome.reply = std::string(reply) + "\r\n";
    return outcome;
}

LineOutcome AdminDialogue::HandleLine(std::string_view line) {
    // Plain text is allowed only before ADMN has been accepted. Every later stage reads base64.
    if (stage == Stage::kGreeted || stage == Stage::kIntroduced) return HandlePlainLine(line);

    auto value = DecodeStrictBase64(line);
    if (!value) {
        const char* what = stage == Stage::kPassword  ? "password"
                           : stage == Stage::kKeyword ? "keyword"
                                                      : "argument";
        // A bad line in any base64 stage drops back to kIntroduced, so the client must send ADMN
        // and the password again.
        stage = Stage::kIntroduced;
        return Reply("501 Invalid base64 line", std::string("invalid base64 ") + what);
    }
    if (stage == Stage::kPassword) return HandlePassword(*value);
    if (stage == Stage::kKeyword) return HandleKeyword(*value);
    return HandleArgument(std::move(*value));
}

LineOutcome AdminDialogue::HandlePlainLine(std::string_view line) {
    const std::string verb = VerbOf(line);
    // Bare means nothing follows the verb. "QUIT now" is not bare and gets 500.
    const bool bare = line.size() == verb.size();
    if (verb == "HELO" || verb == "EHLO") {
        stage = Stage::kIntroduced;
        const std::string_view name = bare ? std::string_view() : line.substr(verb.size() + 1);
        // At most 64 bytes of the introduced name reach the log.
        return Reply("250 Hello", verb + " " + LoggableText(name.substr(0, 64)));
    }
    if (verb == "QUIT" && bare) {
        LineOutcome outcome = Reply("221 Bye", "QUIT");
        outcome.close = true;
        outcome.closeReason = "quit";
        return outcome;
    }
    if (verb == "NOOP" && bare) return Reply("250 OK", "NOOP");
    if (verb == "RSET" && bare) return Reply("250 OK", "RSET");
    if (verb == "ADMN" && bare) {
        // ADMN is accepted only in kIntroduced, that is, after HELO or EHLO.
        if (stage != Stage::kIntroduced) return Reply("503 Send HELO first", "ADMN before HELO");
        stage = Stage::kPassword;
        return Reply("334 Admin password", "ADMN");
    }
    // The line itself stays out of the log: it may be a password sent out of turn.
    return Reply("500 Unknown command", "unknown command");
}

LineOutcome AdminDialogue::HandlePassword(std::string_view password) {
    if (checks == PasswordChecks::kInline) {
        return PasswordChecked(services.store.AdminPasswordMatches(password));
    }
    // The previous pending password is zeroed before it is overwritten.
    explicit_bzero(pendingPassword.data(), pendingPassword.size());
    pendingPassword.assign(password);
    LineOutcome outcome;
    outcome.checkPassword = true;
    return outcome;
}

LineOutcome AdminDialogue::PasswordChecked(bool matched) {
    if (matched) {
        stage = Stage::kKeyword;
        loggedIn = true;
        log.MarkLoggedIn();
        log.WriteAlways("admin password accepted: 334");
        LineOutcome outcome;
        outcome.reply = "334 Command\r\n";
        return outcome;
    }
    stage = Stage::kIntroduced;
    // The count is per dialogue and never reset. The first and second failures get 535, and the
    // third closes the connection.
    if (++failedLogins < kMaxFailedLogins) {
        return Reply("535 Wrong admin password", "admin password refused");
    }
    LineOutcome outcome =
        Reply("535 Wrong admin password, closing connection", "admin password refused");
    outcome.close = true;
    outcome.closeReason = "too many wrong passwords";
    return outcome;
}

LineOutcome AdminDialogue::HandleKeyword(std::string_view text) {
    const auto parsed = ParseKeyword(text);
    if (!parsed) {
        stage = Stage::kIntroduced;
        return Reply("502 Unknown command keyword", "unknown keyword");
    }
    keyword = *parsed;
    arguments.clear();
    // Commands without arguments, such as QUSR, run as soon as their keyword arrives.
    if (ArgumentCount(keyword) == 0) return RunPendingCommand();
    stage = Stage::kArguments;
    LineOutcome outcome;
    outcome.reply = ArgumentPrompt(keyword, 0);
    return outcome;
}

LineOutcome AdminDialogue::HandleArgument(std::string value) {
    arguments.push_back(std::move(value));
    // Prompts for argument index arguments.size() until the keyword's count is reached. AUSR
    // prompts for the name and then for the password.
    if (arguments.size() == ArgumentCount(keyword)) return RunPendingCommand();
    LineOutcome outcome;
    outcome.reply = ArgumentPrompt(keyword, arguments.size());
    return outcome;
}

LineOutcome AdminDialogue::RunPendingCommand() {
    // Each command ends the admin session, so the next one starts again with ADMN and the
    // password.
    stage = Stage::kIntroduced;
    CommandResult result = RunCommand(keyword, arguments, services);
    // Arguments may hold passwords: do not keep them past the command.
    arguments.clear();
    log.WriteAlways(result.logText);
    LineOutcome outcome;
    outcome.reply = std::move(result.reply);
    outcome.restart = result.restart;
    return outcome;
}

}  // namespace pelorin::refserver
