#include "console/console_dialog_win32.h"

#include "console/server_list_store_win32.h"
#include "dialogs/server_list_dialog_win32.h"

namespace pelorin {

// As the settings command: the timer stands still while the dialog is open. The first
// server's address and interval are the settings dialog's: the list opens with those in
// force, and OK puts the first server's in force and stores them where that dialog does.
// The server may not change under a window of ours that is up (an import or a delete of
// several accounts sends to the server it began with): the tray menu brings that window
// forward instead, as it would come forward on a click on the disabled console.
void ConsoleDialog::OnServerList() {
    if (!::IsWindowEnabled(Handle()) || commands.ServerPinned()) {
        const HWND active = ::GetLastActivePopup(Handle());
        if (::IsIconic(active)) ::ShowWindow(active, SW_RESTORE);
        ::SetForegroundWindow(active);
        return;
    }
    monitor.StopTimer();

    dialogs::ServerListDialog dialog;
    dialog.servers = ReadStoredServerList(store);
    dialog.servers.front().address = settings.serverAddress;
    dialog.servers.front().interval = settings.monitorInterval;
    if (dialog.RunModal(Handle()) == IDOK && !dialog.servers.empty()) {
        StoreServerList(store, dialog.servers);
        const ServerEntry& first = dialog.servers.front();
        const bool intervalChanged = first.interval != settings.monitorInterval;
        settings.serverAddress = first.address;
        settings.monitorInterval = first.interval;
        if (intervalChanged) monitor.RestartCount();
        UseServers(dialog.servers);
    }

    monitor.StartTimer();
}

}  // namespace pelorin
