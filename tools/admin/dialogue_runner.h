#pragma once

#include <cstdint>
#include <string>

#include "interrupt_watch.h"
#include "line_printer.h"

namespace pelorin::admin {

struct DialogueRequest {
    std::string host;
    unsigned port = 25;
    std::uint32_t timeoutMs = 10000;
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
    // The first error and the first warning, without prefix, in display form.
    std::string firstError;
    std::string firstWarning;
    // From the start of the connect to the end of the dialogue.
    double seconds = 0;
};

// How long, after a completed dialogue, the server's close is awaited so that it is shown as
// the console shows it.
inline constexpr std::uint32_t kCloseWaitMs = 1000;

// Runs one session. Every report goes to printer as a pane line when printer is not null;
// after a completed dialogue the printer also sees the server's close.
DialogueResult RunDialogue(const DialogueRequest& request, LinePrinter* printer,
                           InterruptWatch& interrupts);

}  // namespace pelorin::admin
