#include "console/console_window_win32.h"

#include "console/console_layout.h"
#include "console/pane_menu_win32.h"
#include "dialogs/about_box_win32.h"
#include "dialogs/centred_dialog_win32.h"
#include "resources/resource_ids.h"
#include "win/module.h"

namespace pelorin {
namespace {

constexpr COLORREF kBackground = RGB(255, 255, 255);
constexpr COLORREF kStatusCaption = RGB(128, 128, 128);
constexpr int kButtonIconSize = 24;

template <typename Control, std::size_t N, typename Ids, typename IdOf>
Control& ById(std::array<Control, N>& controls, const Ids& ids, int controlId, IdOf idOf) {
    for (std::size_t i = 0; i < ids.size(); ++i) {
        if (idOf(ids[i]) == controlId) return controls[i];
    }
    return controls[0];
}

}  // namespace

ConsoleWindow::ConsoleWindow()
    : controls::ResizableDialog(IDD_CONSOLE), backgroundBrush(::CreateSolidBrush(kBackground)) {
    pane.SetShowWindowHandler([this] { Show(); });
    pane.SetContextMenuHandler([this](POINT at) { ShowPaneMenu(Handle(), pane, at); });
}

ConsoleWindow::~ConsoleWindow() {
    // The window goes before the brush, icons and controls it uses.
    Destroy();
}

controls::IconButton& ConsoleWindow::Button(int controlId) {
    return ById(buttons, kConsoleButtonIcons, controlId,
                [](const ButtonIcon& button) { return button.controlId; });
}

controls::RoundGroupBox& ConsoleWindow::Group(int controlId) {
    return ById(frames, kConsoleFrameIds, controlId, [](int id) { return id; });
}

bool ConsoleWindow::OnInitDialog() {
    ResizableDialog::OnInitDialog();
    InitLayout(true, WS_CLIPCHILDREN | WS_THICKFRAME);
    // Without an owner the window sits centred on its monitor's work area.
    dialogs::CentreOverOwner(Handle());
    AddAboutItem();
    SetWindowIcons();
    AttachControls();
    if (singleInstance) singleInstance->MarkWindow(Handle());
    return true;
}

void ConsoleWindow::AddAboutItem() {
    const HMENU systemMenu = ::GetSystemMenu(Handle(), FALSE);
    if (!systemMenu) return;
    const std::wstring item = win::LoadResourceText(IDS_ABOUT_MENU);
    if (item.empty()) return;
    ::AppendMenuW(systemMenu, MF_SEPARATOR, 0, nullptr);
    ::AppendMenuW(systemMenu, MF_STRING, IDM_ABOUT, item.c_str());
}

void ConsoleWindow::SetWindowIcons() {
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

void ConsoleWindow::AttachControls() {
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

INT_PTR ConsoleWindow::RunConsole() {
    runningModally = true;
    const INT_PTR result = RunModal(nullptr);
    runningModally = false;
    return result;
}

void ConsoleWindow::HideIntoTray() {
    // The posted minimise is handled once initialisation is over and hides the window.
    ::ShowWindow(Handle(), SW_HIDE);
    ::PostMessageW(Handle(), WM_SYSCOMMAND, SC_MINIMIZE, 0);
    ::SetWindowPos(Handle(), HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_SHOWWINDOW);
    hideAtFirstShow = runningModally;
}

void ConsoleWindow::Show() {
    if (Handle()) ::ShowWindow(Handle(), SW_SHOW);
}

void ConsoleWindow::OnShowWindow(bool shown) {
    if (!shown || !hideAtFirstShow) return;
    hideAtFirstShow = false;
    ::PostMessageW(Handle(), WM_SYSCOMMAND, SC_MINIMIZE, 0);
}

const controls::LayoutEntry* ConsoleWindow::GetLayoutTable() const {
    return kConsoleLayoutTable;
}

bool ConsoleWindow::HandleMessage(UINT message, WPARAM wParam, LPARAM lParam, LRESULT& result) {
    if (singleInstance && message == singleInstance->BringForwardMessage()) {
        BringWindowForward(Handle());
        result = 0;
        return true;
    }
    switch (message) {
        case WM_DESTROY:
            if (singleInstance) singleInstance->UnmarkWindow(Handle());
            return ResizableDialog::HandleMessage(message, wParam, lParam, result);
        case WM_SYSCOMMAND:
            if (OnSysCommand(static_cast<UINT>(wParam))) {
                result = 0;
                return true;
            }
            return false;
        case WM_SHOWWINDOW:
            OnShowWindow(wParam != FALSE);
            return false;
        case WM_CTLCOLORDLG:
        case WM_CTLCOLORBTN:
        case WM_CTLCOLORSTATIC:
            result = reinterpret_cast<LRESULT>(OnCtlColor(reinterpret_cast<HDC>(wParam)));
            return true;
        default:
            return ResizableDialog::HandleMessage(message, wParam, lParam, result);
    }
}

bool ConsoleWindow::OnSysCommand(UINT command) {
    if ((command & 0xFFF0) == IDM_ABOUT) {
        dialogs::AboutBox about;
        about.RunModal(Handle());
        return true;
    }
    if (command == SC_MINIMIZE) {
        ::ShowWindow(Handle(), SW_HIDE);
        return true;
    }
    return false;
}

HBRUSH ConsoleWindow::OnCtlColor(HDC dc) {
    ::SetBkColor(dc, kBackground);
    return backgroundBrush.Get();
}

}  // namespace pelorin
