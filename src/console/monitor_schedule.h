#pragma once

#include <cstdint>
#include <string>

namespace pelorin {

// The auto-monitor's countdown, without the timer or the window: each tick says what the
// status line shows and whether a probe starts now.
class MonitorSchedule {
public:
    struct Tick {
        std::string statusText;  // UTF-8, for the status line
        bool startProbe = false;
        bool countdownMoved = false;  // false when no server is set: the platform's default
                                      // timer processing is skipped then
    };

    // One timer tick. `probeBusy` is true while a session is running: a countdown that
    // reaches 0 then waits at 0 for a later tick instead of starting a second session.
    Tick OnTick(const std::string& serverAddress, bool probeBusy);

    // After a probe: the next one comes a full interval later.
    void Restart() { countdown = interval; }

    // Whether the timer runs at all: an interval of 0 switches the monitor off.
    bool TimerWanted() const { return interval != 0; }

    std::int32_t interval = 120;
    std::int32_t countdown = 0;
};

std::string CountdownText(std::int32_t seconds);

extern const char kNoServerText[];
extern const char kConnectingText[];

}  // namespace pelorin
