#include "console/console_dialog_win32.h"

#include "console/help_path.h"
#include "console/password_policy_store_win32.h"
#include "console/server_list_store_win32.h"
#include "desktop/startup_shortcut_win32.h"
#include "protocol/admin_vocabulary.h"
#include "resources/resource_ids.h"
#include "win/text.h"

#include <shellapi.h>

#include <string>
#include <string_view>

namespace pelorin {
namespace {

constexpr char kWelcome[] = "歡迎使用 Tarvose Mail Server 遠端管理工具！";

}  // namespace

ConsoleDialog::ConsoleDialog(const SettingsStore& store)
    : store(store), commands(*this, *this, settings), monitor(*this, commands, settings) {
    Pane().SetServerNameSource([this] { return settings.serverAddress; });
    Strip().SetPickHandler([this](std::size_t index) { PickServer(index); });
}

ConsoleDialog::~ConsoleDialog() {
    // The window goes while the parts it calls still exist.
    Destroy();
}

// SessionSink

void ConsoleDialog::Report(const std::string& text) {
    Pane().Report(text);
}

void ConsoleDialog::OnConnected() {
    Pane().AddReply(kSinkConnectedText);
}

void ConsoleDialog::OnDisconnected() {
    Pane().AddReply(kSinkDisconnectedText);
}

// Initialisation

bool ConsoleDialog::OnInitDialog() {
    ConsoleWindow::OnInitDialog();
    settings = store.Read();
    UseServers(ReadStoredServerList(store));
    commands.UsePasswordPolicy(ReadStoredPasswordPolicy(store));
    monitor.Start();
    commands.ForgetAdminPassword();
    if (settings.startInTray != 0) HideIntoTray();
    Pane().AddLine(kWelcome, 0, 0, 255);
    Pane().AddSeparator();
    if (requestedServer) RequestServer(std::move(*requestedServer));
    return true;
}

// Messages

bool ConsoleDialog::HandleMessage(UINT message, WPARAM wParam, LPARAM lParam, LRESULT& result) {
    if (OnServerRequestMessage(message, lParam, result)) return true;
    switch (message) {
        case WM_CLOSE:
            OnClose();
            result = 0;
            return true;
        case WM_HELP: {
            const auto* info = reinterpret_cast<const HELPINFO*>(lParam);
            const bool fromWindow = info && info->iContextType == HELPINFO_WINDOW;
            OnHelpRequest(fromWindow ? static_cast<HWND>(info->hItemHandle) : Handle());
            result = TRUE;
            return true;
        }
        case WM_SYSCOMMAND:
            if ((static_cast<UINT>(wParam) & 0xFFF0) == IDM_ACCOUNT_IMPORT) {
                OnAccountImport();
                result = 0;
                return true;
            }
            if ((static_cast<UINT>(wParam) & 0xFFF0) == IDM_SERVER_LIST) {
                OnServerList();
                result = 0;
                return true;
            }
            if ((static_cast<UINT>(wParam) & 0xFFF0) == IDM_ACCOUNT_LIST) {
                OnAccountList();
                result = 0;
                return true;
            }
            if ((static_cast<UINT>(wParam) & 0xFFF0) == IDM_PASSWORD_POLICY) {
                OnPasswordPolicy();
                result = 0;
                return true;
            }
            return ConsoleWindow::HandleMessage(message, wParam, lParam, result);
        case WM_TIMER:
            // A tick gets the platform's default processing afterwards, except while no
            // server is set.
            if (monitor.OnTimer(static_cast<UINT_PTR>(wParam))) return false;
            result = 0;
            return true;
        default:
            return ConsoleWindow::HandleMessage(message, wParam, lParam, result);
    }
}

bool ConsoleDialog::OnCommand(int id, int notifyCode, HWND control) {
    switch (id) {
        case ID_APP_EXIT:
            OnAppExit();
            return true;
        case ID_HELP:
            OnHelpRequest(Handle());
            return true;
        case IDM_SERVER_LIST:
            // From the tray menu; a control's notification never carries this id.
            if (control == nullptr) {
                OnServerList();
                return true;
            }
            break;
        default:
            break;
    }
    if (notifyCode == BN_CLICKED) {
        if (id == IDC_SETTINGS) {
            OnSettings();
            return true;
        }
        if (id == IDC_STATUS_LINE) {
            monitor.OnStatusLineClicked();
            return true;
        }
        if (commands.OnButton(id)) return true;
    }
    return ConsoleWindow::OnCommand(id, notifyCode, control);
}

void ConsoleDialog::OnClose() {
    EndProgram();
}

void ConsoleDialog::OnAppExit() {
    EndProgram();
}

// A session still waiting for the server would hold the program for up to ten seconds per
// line: cancelling it makes its Run unwind at once, and the modal run then ends. A window of
// ours that is up (the tray menu reaches us under it) runs a modal loop of its own, and an
// import may be waiting for its pace: the quit message ends each of them on the way out, and
// the runner sends nothing more meanwhile.
void ConsoleDialog::EndProgram() {
    const bool windowUp = !::IsWindowEnabled(Handle()) || commands.ServerPinned();
    commands.StopForExit();
    if (windowUp) ::PostQuitMessage(0);
    EndDialog(IDCANCEL);
}

void ConsoleDialog::OnHelpRequest(HWND window) {
    // The dialog of ours that holds the window, or owns the message box that holds it.
    const win::Dialog* dialog = nullptr;
    for (HWND top = ::GetAncestor(window, GA_ROOT); top && !dialog;
         top = ::GetWindow(top, GW_OWNER)) {
        dialog = win::ObjectFromHandle<win::Dialog>(top);
    }
    const std::string_view page = dialog ? HelpPageOf(dialog->TemplateId()) : std::string_view();
    helpViewer->Open(Handle(), HelpFilePath(GetModuleDirectory()), std::string(page));
}

}  // namespace pelorin
