#include "console/console_dialog.h"

#include "desktop/startup_shortcut.h"
#include "dialogs/settings_dialog.h"
#include "win/module.h"

namespace pelorin {
namespace {

constexpr char kShortcutName[] = "Pelorin";
constexpr char kShortcutFolder[] = "Startup";

}  // namespace

// The timer stands still while the dialog is open, so a cancelled dialog resumes the count
// where it stood; OK restarts it from the new interval.
void ConsoleDialog::OnSettings() {
    StopMonitorTimer();

    dialogs::SettingsDialog dialog;
    dialog.startInTray = startInTray;
    dialog.launchOnStartup = launchOnStartup;
    dialog.interval = monitorInterval;
    dialog.hostAddress = serverAddress;
    if (dialog.RunModal(Handle()) == IDOK) {
        startInTray = dialog.startInTray;
        // The shortcut follows the flag only when it changes; the results are not looked at.
        if (dialog.launchOnStartup != launchOnStartup) {
            launchOnStartup = dialog.launchOnStartup;
            if (launchOnStartup != 0) {
                const std::string program = win::ModulePath();
                if (!program.empty()) CreateShortcut(program, kShortcutName, kShortcutFolder);
            } else {
                DeleteShortcut(kShortcutName, kShortcutFolder);
            }
        }
        monitorInterval = dialog.interval;
        countdown = monitorInterval;
        serverAddress = dialog.hostAddress;
        store.WriteNumber(settings::kStartInTray, startInTray);
        store.WriteNumber(settings::kLaunchOnStartup, launchOnStartup);
        store.WriteNumber(settings::kMonitorInterval, monitorInterval);
        store.WriteString(settings::kServerAddress, serverAddress);
    }

    StartMonitorTimer();
}

}  // namespace pelorin
