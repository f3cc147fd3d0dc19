#pragma once

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "interrupt_watch.h"
#include "line_printer.h"
#include "protocol/active_sessions.h"
#include "protocol/admin_session.h"
#include "protocol/admin_vocabulary.h"
#include "protocol/address_families.h"
#include "protocol/session_failure.h"
#include "protocol/session_limits.h"

namespace pelorin::admin {

struct DialogueRequest {
    std::string host;
    unsigned port = 25;
    AddressFamilies families = AddressFamilies::kPreferIpv4;
    // The session's deadline for each reply line.
    std::uint32_t timeoutMs = kLineTimeoutMs;
    // The overall limit of the run; 0 for none.
    std::uint32_t runLimitMs = 0;
    std::string password;
    std::string keyword;
    std::string firstArg;
    std::string secondArg;
    // The accounts that the command's reply names are kept for the run's result (list in
    // JSON); otherwise nothing of a reply is kept beyond its last line.
    bool keepAccounts = false;
};

// What the session's record said about one dialogue.
struct DialogueResult {
    // Run returned true: the server was connected.
    bool reached = false;
    // The dialogue reached its end: the session's outcome, not its texts.
    bool completed = false;
    bool interrupted = false;
    // Why the dialogue did not reach its end, as the session recorded it.
    SessionFailure failure = SessionFailure::kNone;
    // The overall limit passed before the dialogue's end.
    bool timedOut = false;
    // The session ended the dialogue at one of its own bounds: which one, and its line in
    // display form.
    AdminSession::Bound limitBound = AdminSession::Bound::kNone;
    std::string limitReport;
    // The last line of the last reply read, made safe; empty when that read got nothing.
    std::string lastReply;
    // The session told an error (a bound's end among them).
    bool errorTold = false;
    // From the start of the connect to the end of the dialogue, and to the first line the
    // server sent, when it sent one.
    double seconds = 0;
    std::optional<double> connectSeconds;
    std::optional<double> greetingSeconds;
    // The code of the last line received that had one; 0 when none did.
    int lastReplyCode = 0;
    // With keepAccounts: the text after "NNN-" of each continuation line of the command's own
    // reply, as the pane keeps it (UTF-8, "%" doubled); shown form is made on output so
    // that what is kept is no larger than what was received.
    std::vector<std::string> accounts;
    // Where an account command got to, for runs from an account file: the command's last
    // line went out; the code of the reply to it; the stage the last reply with a code came in.
    bool commandSent = false;
    std::optional<int> commandReplyCode;
    // The last line of that reply, made safe.
    std::string commandReply;
    DialogueStage lastReplyStage = DialogueStage::kGreeting;
};

// Runs one session. Every line of its record goes to printer as a pane line when printer is
// not null;
// after a completed dialogue the printer also sees the server's close. A session that runs
// beside others (watch's threads) is kept in shared for the interrupt to cancel, instead of
// in interrupts.
DialogueResult RunDialogue(const DialogueRequest& request, LinePrinter* printer,
                           InterruptWatch& interrupts, ActiveSessions* shared = nullptr);

}  // namespace pelorin::admin
