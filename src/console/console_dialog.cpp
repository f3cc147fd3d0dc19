/*
 * Implements the console window: session reports and pane writes pass straight to the message
 * pane, OnInitDialog builds the window, and HandleMessage and OnCommand route messages, clicks and
 * timer ticks to handlers. RunConsole raises runningModally around RunModal, and OnInitDialog runs
 * inside it. So a start in the tray arms hideAtFirstShow, and OnShowWindow later uses it once.
 * ReadSettings fills the public settings fields, and monitorInterval then decides whether the
 * one-second monitor timer runs at all.
 */
#include "console/console_dialog.h"
#include "protocol/admin_session.h"

#include "console/console_layout.h"
#include "console/help_path.h"
#include "desktop/startup_shortcut.h"
#include "dialogs/about_box.h"
#include "dialogs/centred_dialog.h"
#include "protocol/stored_admin_password.h"
#include "resources/resource_ids.h"
#include "win/text.h"

#include <shellapi.h>

namespace pelorin {
namespace {

// OnCtlColor returns this white as the brush for the dialog, buttons and statics, and as their
// text background, so text cells match the fill.
constexpr COLORREF kBackground = RGB(255, 255, 255);
constexpr COLORREF kStatusCaption = RGB(128, 128, 128);
// Button icons are loaded at a fixed 24x24 pixels, whatever the system icon metrics are.
constexpr int kButtonIconSize = 24;

constexpr char kWelcome[] = "歡迎使用 Tarvose Mail Server 遠端管理工具！";

}  // namespace

// The brush is created once here and owned by backgroundBrush. The pane's show handler checks
// Handle(), so a call while no window exists does nothing.
ConsoleDialog::ConsoleDialog(const SettingsStore& store)
    : controls::ResizableDialog(IDD_CONSOLE),
      store(store),
      backgroundBrush(::CreateSolidBrush(kBackground)) {
    pane.SetShowWindowHandler([this] {
        if (Handle()) ::ShowWindow(Handle(), SW_SHOW);
    });
}

ConsoleDialog::~ConsoleDialog() {
    // The window goes before the brush, icons and controls it uses.
    Destroy();
}

// SessionSink

void ConsoleDialog::Report(const std::string& text) {
    pane.Report(text);
}

void ConsoleDialog::OnConnected() {
    AddReply("連線到 SMTP 伺服器");
}

void ConsoleDialog::OnDisconnected() {
    AddReply("中斷與 SMTP 伺服器連線");
}

void ConsoleDialog::AddLine(std::string_view text, int red, int green, int blue) {
    pane.AddLine(text, red, green, blue);
}
void ConsoleDialog::AddPlain(std::string_view text) {
    pane.AddPlain(text);
}
void ConsoleDialog::AddReply(std::string_view text) {
    pane.AddReply(text);
}
void ConsoleDialog::AddAltReply(std::string_view text) {
    pane.AddAltReply(text);
}
void ConsoleDialog::AddError(std::string_view text) {
    pane.AddError(text);
}
void ConsoleDialog::AddWarning(std::string_view text) {
    pane.AddWarning(text);
}
void ConsoleDialog::AddSeparator() {
    pane.AddSeparator();
}

// Initialisation

bool ConsoleDialog::OnInitDialog() {
    ResizableDialog::OnInitDialog();
    InitLayout(true, WS_CLIPCHILDREN | WS_THICKFRAME);
    // Without an owner the window sits centred on its monitor's work area.
    dialogs::CentreOverOwner(Handle());
    AddAboutItem();
    SetWindowIcons();
    AttachControls();
    ReadSettings();
    // With an interval of 0 the countdown stays 0 and no timer starts. With an interval of 60, the
    // countdown starts at 60 and timer 1 ticks every 1000 ms.
    if (monitorInterval != 0) {
        countdown = monitorInterval;
        StartMonitorTimer();
    }
    SetStoredPassword("");
    // OnInitDialog runs inside RunModal, so runningModally is already true here and HideIntoTray
    // arms the one-time re-hide.
    if (startInTray != 0) HideIntoTray();
    AddLine(kWelcome, 0, 0, 255);
    AddSeparator();
    return true;
}

void ConsoleDialog::AddAboutItem() {
    const HMENU systemMenu = ::GetSystemMenu(Handle(), FALSE);
    if (!systemMenu) return;
    const wchar_t* text = nullptr;
    // With a buffer size of 0, LoadStringW stores a read-only pointer into the resource and
    // returns the length. That text is not null-terminated, so it is copied with an explicit
    // length.
    const int length = ::LoadStringW(::GetModuleHandleW(nullptr), IDS_ABOUT_MENU,
                                     reinterpret_cast<LPWSTR>(&text), 0);
    if (length <= 0 || !text) return;
    const std::wstring item(text, static_cast<size_t>(length));
    ::AppendMenuW(systemMenu, MF_SEPARATOR, 0, nullptr);
    ::AppendMenuW(systemMenu, MF_STRING, IDM_ABOUT, item.c_str());
}

// These icons are loaded without LR_SHARED, so each is owned by its win::Icon member and lives as
// long as the dialog, unlike the shared tray icon.
void ConsoleDialog::SetWindowIcons() {
    const HINSTANCE instance = ::GetModuleHandleW(nullptr);
    bigIcon.Reset(static_cast<HICON>(::LoadImageW(instance, MAKEINTRESOURCEW(IDI_APP), IMAGE_ICON,
                                                  ::GetSystemMetrics(SM_CXICON),
                                                  ::GetSystemMetrics(SM_CYICON), 0)));
    smallIcon.Reset(static_cast<HICON>(::LoadImageW(instance, MAKEINTRESOURCEW(IDI_APP), IMAGE_ICON,
                                                    ::GetSystemMetrics(SM_CXSMICON),
                                                    ::GetSystemMetrics(SM_CYSMICON), 0)));
    ::SendMessageW(Handle(), WM_SETICON, ICON_BIG, reinterpret_cast<LPARAM>(bigIcon.Get()));
    ::SendMessageW(Handle(), WM_SETICON, ICON_SMALL, reinterpret_cast<LPARAM>(smallIcon.Get()));
}

void ConsoleDialog::AttachControls() {
    // Entry i of kConsoleButtonIcons belongs to buttons[i], and both hold 9 entries. An icon is
    // set only when its control was found and attached.
    for (size_t i = 0; i < kConsoleButtonIcons.size(); ++i) {
        if (buttons[i].Attach(Handle(), kConsoleButtonIcons[i].controlId)) {
            buttons[i].SetIcon(kConsoleButtonIcons[i].iconId, kButtonIconSize, kButtonIconSize);
        }
    }
    for (size_t i = 0; i < kConsoleFrameIds.size(); ++i)
        frames[i].Attach(Handle(), kConsoleFrameIds[i]);
    statusLine.Attach(Handle(), IDC_STATUS_LINE);
    statusLine.SetCaptionColor(kStatusCaption);
    pane.Attach(Handle(), IDC_PANE);
}

void ConsoleDialog::ReadSettings() {
    const ConsoleSettings read = store.Read();
    serverAddress = read.serverAddress;
    monitorInterval = read.monitorInterval;
    startInTray = read.startInTray;
    launchOnStartup = read.launchOnStartup;
}

// runningModally is true only while RunModal is active; HideIntoTray reads it.
INT_PTR ConsoleDialog::RunConsole() {
    runningModally = true;
    const INT_PTR result = RunModal(nullptr);
    runningModally = false;
    return result;
}

void ConsoleDialog::HideIntoTray() {
    // The posted minimise is handled once initialisation is over and hides the window.
    ::ShowWindow(Handle(), SW_HIDE);
    ::PostMessageW(Handle(), WM_SYSCOMMAND, SC_MINIMIZE, 0);
    ::SetWindowPos(Handle(), HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_SHOWWINDOW);
    // Outside the modal run this stays false, and no later show is undone.
    hideAtFirstShow = runningModally;
}

void ConsoleDialog::OnShowWindow(bool shown) {
    // The flag is cleared before the minimise is posted, so only the first show is undone and
    // later shows by the user stand.
    if (!shown || !hideAtFirstShow) return;
    hideAtFirstShow = false;
    ::PostMessageW(Handle(), WM_SYSCOMMAND, SC_MINIMIZE, 0);
}

const controls::LayoutEntry* ConsoleDialog::GetLayoutTable() const {
    return kConsoleLayoutTable;
}

// Messages

bool ConsoleDialog::HandleMessage(UINT message, WPARAM wParam, LPARAM lParam, LRESULT& result) {
    switch (message) {
        case WM_SYSCOMMAND:
            // Only About and minimise are taken here; every other system command returns false and
            // is left unhandled.
            if (OnSysCommand(static_cast<UINT>(wParam))) {
                result = 0;
                return true;
            }
            return false;
        case WM_CLOSE:
            OnClose();
            result = 0;
            return true;
        case WM_HELP:
            OnHelpRequest();
            result = TRUE;
            return true;
        case WM_SHOWWINDOW:
            // The show is only noted; returning false lets it proceed as usual.
            OnShowWindow(wParam != FALSE);
            return false;
        case WM_TIMER:
            // A tick gets the platform's default processing afterwards, except while no
            // server is set.
            if (RouteTimer(static_cast<UINT_PTR>(wParam))) return false;
            result = 0;
            return true;
        case WM_CTLCOLORDLG:
        case WM_CTLCOLORBTN:
        case WM_CTLCOLORSTATIC:
            // All three colour messages get the same brush; the handle goes back as the message
            // result.
            result = reinterpret_cast<LRESULT>(OnCtlColor(message, reinterpret_cast<HDC>(wParam)));
            return true;
        default:
            return ResizableDialog::HandleMessage(message, wParam, lParam, result);
    }
}

bool ConsoleDialog::OnCommand(int id, int notifyCode, HWND control) {
    switch (id) {
        case ID_APP_EXIT:
            OnAppExit();
            return true;
        case ID_HELP:
            OnHelpRequest();
            return true;
        default:
            if (RouteCommand(id, notifyCode)) return true;
            return ResizableDialog::OnCommand(id, notifyCode, control);
    }
}

bool ConsoleDialog::RouteCommand(int id, int notifyCode) {
    // Only clicks are routed. Settings is handled here, and every other clicked id goes to
    // RouteAdminCommand, whose answer decides. Other notifications fall to the base OnCommand.
    if (notifyCode != BN_CLICKED) return false;
    switch (id) {
        case IDC_SETTINGS:
            OnSettings();
            return true;
        default:
            return RouteAdminCommand(id);
    }
}

bool ConsoleDialog::RouteTimer(UINT_PTR timerId) {
    return OnTimer(timerId);
}

bool ConsoleDialog::OnSysCommand(UINT command) {
    // The system keeps the low four bits of a system command for itself, so they are masked off
    // before comparing with the About item's id.
    if ((command & 0xFFF0) == IDM_ABOUT) {
        dialogs::AboutBox about;
        about.RunModal(Handle());
        return true;
    }
    // Minimise hides the window instead, leaving only the tray icon.
    if (command == SC_MINIMIZE) {
        ::ShowWindow(Handle(), SW_HIDE);
        return true;
    }
    return false;
}

void ConsoleDialog::OnClose() {
    EndProgram();
}

void ConsoleDialog::OnAppExit() {
    EndProgram();
}

// A session still waiting for the server would hold the program for up to ten seconds per
// line: cancelling it makes its Run unwind at once, and the modal run then ends.
void ConsoleDialog::EndProgram() {
    if (SessionBusy()) session->Cancel();
    // RunConsole returns IDCANCEL for every ending that goes through here.
    EndDialog(IDCANCEL);
}

void ConsoleDialog::OnHelpRequest() {
    const std::wstring path = win::Widen(HelpFilePath(GetModuleDirectory()));
    // A missing help file is not worth a message: the shell's answer is not looked at.
    ::ShellExecuteW(Handle(), L"open", path.c_str(), nullptr, nullptr, SW_SHOWNORMAL);
}

HBRUSH ConsoleDialog::OnCtlColor(UINT /*message*/, HDC dc) {
    ::SetBkColor(dc, kBackground);
    // The brush stays owned by backgroundBrush; the caller only borrows it.
    return backgroundBrush.Get();
}

// An interval of 0 switches the monitor off: the timer is then never started.
void ConsoleDialog::StartMonitorTimer() {
    // Calling SetTimer again with the same id replaces the running timer, so each call restarts
    // the one-second period.
    if (monitorInterval == 0) return;
    ::SetTimer(Handle(), kMonitorTimerId, kMonitorPeriodMs, nullptr);
}

// KillTimer does not remove WM_TIMER messages already in the queue, so one more tick may still
// arrive after this.
void ConsoleDialog::StopMonitorTimer() {
    ::KillTimer(Handle(), kMonitorTimerId);
}

}  // namespace pelorin
