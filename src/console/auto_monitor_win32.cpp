#include "console/auto_monitor_win32.h"

#include "console/monitor_schedule.h"
#include "resources/resource_ids.h"
#include "win/module.h"
#include "win/text.h"

namespace pelorin {
namespace {

constexpr char kProbingText[] = "正在偵測伺服器狀態...";

}  // namespace

AutoMonitor::AutoMonitor(ConsoleWindow& window, CommandRunner& runner,
                         const ConsoleSettings& settings)
    : window(window),
      runner(runner),
      settings(settings),
      beep([](UINT soundType) { ::MessageBeep(soundType); }) {}

void AutoMonitor::Start() {
    if (!MonitorSwitchedOn(settings.monitorInterval)) {
        ShowWhyOff();
        return;
    }
    RestartCount();
    StartTimer();
}

// An interval of 0 or less switches the monitor off: the timer is then never started.
void AutoMonitor::StartTimer() {
    if (!MonitorSwitchedOn(settings.monitorInterval)) {
        ShowWhyOff();
        return;
    }
    ::SetTimer(window.Handle(), kMonitorTimerId, kMonitorPeriodMs, nullptr);
}

void AutoMonitor::StopTimer() {
    ::KillTimer(window.Handle(), kMonitorTimerId);
}

void AutoMonitor::ShowWhyOff() {
    switch (MonitorOffReason(settings.monitorInterval)) {
        case MonitorOff::kNo:
            return;
        case MonitorOff::kSwitchedOff:
            window.StatusLine().SetText(win::Narrow(win::LoadResourceText(IDS_MONITOR_OFF)));
            return;
        case MonitorOff::kNegativeInterval:
            window.StatusLine().SetText(kNegativeIntervalText);
            return;
    }
}

void AutoMonitor::RestartCount() {
    countdown = settings.monitorInterval;
}

bool AutoMonitor::OnTimer(UINT_PTR timerId) {
    if (timerId != kMonitorTimerId) return true;
    const MonitorTick tick = AdvanceMonitor(countdown, settings.serverAddress, runner.Busy());
    window.StatusLine().SetText(tick.statusText);
    if (tick.startProbe) {
        StopTimer();
        RunProbe();
        RestartCount();
        // Stays stopped when the settings switched the monitor off while the probe waited.
        StartTimer();
    }
    return tick.countdownMoved;
}

void AutoMonitor::OnStatusLineClicked() {
    if (runner.RefuseWhileBusy()) return;
    RunProbe();
}

void AutoMonitor::RunProbe() {
    window.Pane().AddPlain(kProbingText);
    // Any throw at all ends the probe with the alarm: a monitor that fails silently is worse
    // than none.
    try {
        if (!runner.RunProbe()) {
            beep(MB_ICONEXCLAMATION);
            window.Show();
        }
        StopTimer();
        RestartCount();
        // A click while the monitor is off probes once; it does not switch the monitor on.
        StartTimer();
    } catch (...) {
        window.Pane().AddError(kSessionFailedText);
        window.Show();
        beep(MB_ICONEXCLAMATION);
    }
}

}  // namespace pelorin
