#pragma once

#include "console/command_runner_win32.h"
#include "console/console_window_win32.h"
#include "core/console_settings.h"

#include <windows.h>

#include <cstdint>
#include <functional>

namespace pelorin {

// The auto-monitor: timer 1 of the console window ticks every second, counts down in the
// status line and probes the server with TEST when the count runs out; a click on the status
// line probes at once. An interval of 0 or less switches it off, and the status line says so.
class AutoMonitor {
public:
    static constexpr UINT_PTR kMonitorTimerId = 1;
    static constexpr UINT kMonitorPeriodMs = 1000;

    AutoMonitor(ConsoleWindow& window, CommandRunner& runner, const ConsoleSettings& settings);

    // The count starts from the full interval and the timer runs, unless the interval is 0
    // or less.
    void Start();
    // Starts timer 1 (restarting its period) unless the interval is 0 or less.
    void StartTimer();
    void StopTimer();
    // The count starts again from the full interval (the interval changed).
    void RestartCount();

    // A tick of any timer of the window: false when it must not get the platform's default
    // processing (no server set).
    bool OnTimer(UINT_PTR timerId);
    void OnStatusLineClicked();
    void RunProbe();

    // How a failed probe sounds; the system's message beep unless tests listen instead.
    using Beep = std::function<void(UINT soundType)>;
    void SetBeep(Beep sound) { beep = std::move(sound); }

    std::int32_t Countdown() const { return countdown; }
    void SetCountdown(std::int32_t seconds) { countdown = seconds; }

private:
    // Why the monitor is off, in the status line, in place of a countdown that stopped.
    void ShowWhyOff();

    ConsoleWindow& window;
    CommandRunner& runner;
    const ConsoleSettings& settings;
    std::int32_t countdown = 0;  // seconds left until the next probe
    Beep beep;
};

}  // namespace pelorin
