// The auto-monitor: timer 1 counts down in the status line and probes the server with TEST.

#include "console/console_dialog.h"
#include "console/monitor_schedule.h"
#include "protocol/admin_session.h"
#include "protocol/admin_vocabulary.h"

#include <exception>

namespace pelorin {

bool ConsoleDialog::OnTimer(UINT_PTR timerId) {
    if (timerId != kMonitorTimerId) return true;
    const MonitorTick tick = AdvanceMonitor(countdown, serverAddress, SessionBusy());
    statusLine.SetText(tick.statusText);
    if (tick.startProbe) {
        StopMonitorTimer();
        RunProbe();
        countdown = monitorInterval;
        // Stays stopped when the settings switched the monitor off while the probe waited.
        StartMonitorTimer();
    }
    return tick.countdownMoved;
}

void ConsoleDialog::OnStatusLineClicked() {
    if (SessionBusy()) {
        AddWarning(kSessionBusyText);
        return;
    }
    RunProbe();
}

void ConsoleDialog::RunProbe() {
    AddPlain("正在偵測伺服器狀態...");
    try {
        session = AdminSession::Create(this);
        if (!session->Run(serverAddress, adminPort, std::string(), std::string(kProbeKeyword))) {
            ::MessageBeep(MB_ICONEXCLAMATION);
            ::ShowWindow(Handle(), SW_SHOW);
        }
        StopMonitorTimer();
        countdown = monitorInterval;
        // A click while the monitor is off probes once; it does not switch the monitor on.
        StartMonitorTimer();
    } catch (const std::exception&) {
        AddError("連線異常");
        ::ShowWindow(Handle(), SW_SHOW);
        ::MessageBeep(MB_ICONEXCLAMATION);
    }
}

}  // namespace pelorin
