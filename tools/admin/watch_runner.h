#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "dialogue_runner.h"
#include "interrupt_watch.h"
#include "line_printer.h"
#include "messages.h"
#include "probe_verdict.h"
#include "protocol/active_sessions.h"
#include "watch_targets.h"

namespace pelorin::admin {

// One probe as the program ran and judged it.
struct ProbeRun {
    DialogueResult result;
    ProbeVerdict verdict;
};

struct WatchSetup {
    std::vector<WatchTarget> targets;
    // Empty for none.
    std::string metricsFile;
    // Ring the terminal bell for an unreachable server.
    bool bell = false;
    // Output is JSON: the program's own complaints are objects on standard output too.
    bool json = false;
    // Runs one probe of a target; the session goes into sessions for the interrupt.
    std::function<ProbeRun(const WatchTarget&, ActiveSessions& sessions)> probe;
    // Standard output and standard error; never called by two threads at once.
    std::function<void(std::string_view)> writeOut;
    std::function<void(std::string_view)> writeErr;
};

// Probes every target on its own interval, each on a thread of its own, until an interrupt:
// one status line per probe (named by the server when there are several), one metrics file
// for all. The exit status: 0 after the interrupt, 1 when the threads could not be had.
int RunWatch(const WatchSetup& setup, LinePrinter& printer, InterruptWatch& interrupts,
             const Messages& texts);

}  // namespace pelorin::admin
