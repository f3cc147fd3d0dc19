#include "console/console_dialog_win32.h"

#include "desktop/startup_shortcut_win32.h"
#include "dialogs/settings_dialog_win32.h"
#include "win/module.h"

namespace pelorin {
namespace {

constexpr char kShortcutName[] = "Pelorin";
constexpr char kShortcutFolder[] = "Startup";

}  // namespace

// The timer stands still while the dialog is open, so a cancelled dialog resumes the count
// where it stood; OK restarts it from the new interval.
void ConsoleDialog::OnSettings() {
    monitor.StopTimer();

    dialogs::SettingsDialog dialog;
    dialog.settings = settings;
    if (dialog.RunModal(Handle()) == IDOK) {
        const ConsoleSettings chosen = dialog.settings;
        // The shortcut follows the flag only when it changes; the results are not looked at.
        if (chosen.launchOnStartup != settings.launchOnStartup) {
            if (chosen.launchOnStartup != 0) {
                const std::string program = win::ModulePath();
                if (!program.empty()) CreateShortcut(program, kShortcutName, kShortcutFolder);
            } else {
                DeleteShortcut(kShortcutName, kShortcutFolder);
            }
        }
        settings = chosen;
        monitor.RestartCount();
        store.Write(settings);
        // The first server's row shows the address just set.
        UseServers(servers);
    }

    monitor.StartTimer();
}

}  // namespace pelorin
