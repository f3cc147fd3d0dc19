#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace pelorin {

// The auto-monitor's countdown, without the timer or the window: what one tick shows in the
// status line and whether it starts a probe.
struct MonitorTick {
    std::string statusText;  // UTF-8, for the status line
    bool startProbe = false;
    // False when no server is set: the countdown stands and the timer message gets no
    // default processing.
    bool countdownMoved = false;
};

// One tick of timer 1. `sessionBusy` is true while a session is running: a countdown that has
// reached 0 then waits at 0 for a later tick instead of destroying the running session.
MonitorTick AdvanceMonitor(std::int32_t& countdown, std::string_view serverAddress,
                           bool sessionBusy);

std::string CountdownText(std::int32_t seconds);

// The monitor runs only for a positive interval. A negative one is kept as it was entered
// (the settings accept it) but would count down for ever without probing, so it is treated as
// 0: off.
bool MonitorSwitchedOn(std::int32_t interval);

// Why the monitor is off, for the status line: a countdown left standing there would promise a
// probe that never comes.
enum class MonitorOff {
    kNo,                // it runs
    kSwitchedOff,       // an interval of 0, the ordinary way off
    kNegativeInterval,  // an interval below 0, which the user may not have meant
};
MonitorOff MonitorOffReason(std::int32_t interval);

extern const char kNoServerText[];
extern const char kConnectingText[];
extern const char kNegativeIntervalText[];

}  // namespace pelorin
