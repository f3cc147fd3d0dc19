#pragma once

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "interrupt_watch.h"
#include "line_printer.h"
#include "protocol/peer_address.h"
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
};

// What the session's reports said about one dialogue.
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
    // The session's own connect deadline passed (kConnectTimeoutMs).
    bool connectTimedOut = false;
    // The dialogue ended early and the connection was found closed by the server.
    bool closedByServer = false;
    // The session ended the dialogue at one of its own bounds: its report, in display form.
    std::string limitReport;
    // The last line of the last reply read, made safe; empty when that read got nothing.
    std::string lastReply;
    // The first error, without prefix, in display form.
    std::string firstError;
    // From the start of the connect to the end of the dialogue, and to the first line the
    // server sent, when it sent one.
    double seconds = 0;
    std::optional<double> connectSeconds;
    std::optional<double> greetingSeconds;
    // The code of the last line received that began with three digits; 0 when none did.
    int lastReplyCode = 0;
    // The lines of the reply before the last one: after a completed dialogue, the reply to
    // the command itself (the last is the farewell's).
    std::vector<std::string> commandReply;
};


// How long, after a completed dialogue, the server's close is awaited so that it is shown as
// the console shows it.
inline constexpr std::uint32_t kCloseWaitMs = 1000;

// Runs one session. Every report goes to printer as a pane line when printer is not null;
// after a completed dialogue the printer also sees the server's close.
DialogueResult RunDialogue(const DialogueRequest& request, LinePrinter* printer,
                           InterruptWatch& interrupts);

}  // namespace pelorin::admin
