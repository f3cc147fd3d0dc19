#include "console_window.h"

#include "resources/resource_ids.h"

namespace pelorin::testing {

using controls::MoveX;
using controls::StretchX;
using controls::StretchY;

const std::array<ButtonIcon, 9> kConsoleButtons = {{
    {IDC_LOGIN, IDI_LOGIN},
    {IDC_CHANGE_ADMIN_PASSWORD, IDI_CHANGE_ADMIN_PASSWORD},
    {IDC_SETTINGS, IDI_SETTINGS},
    {IDC_SEND_LOG, IDI_SEND_LOG},
    {IDC_ADD_ACCOUNT, IDI_ADD_ACCOUNT},
    {IDC_EDIT_ACCOUNT, IDI_EDIT_ACCOUNT},
    {IDC_DELETE_ACCOUNT, IDI_DELETE_ACCOUNT},
    {IDC_LIST_ACCOUNTS, IDI_LIST_ACCOUNTS},
    {IDC_RESTART, IDI_RESTART},
}};

const std::array<int, 5> kConsoleGroups = {IDC_GROUP_ADMIN, IDC_GROUP_MONITOR, IDC_GROUP_ACCOUNTS,
                                           IDC_GROUP_MESSAGES, IDC_GROUP_AUTO_MONITOR};

const controls::LayoutEntry kConsoleLayout[] = {
    {IDC_STATUS_LINE, StretchX},
    {IDC_GROUP_AUTO_MONITOR, StretchX},
    {IDC_PANE, StretchX},
    {IDC_PANE, StretchY},
    {IDC_GROUP_MESSAGES, StretchX},
    {IDC_GROUP_MESSAGES, StretchY},
    {IDC_GROUP_MONITOR, MoveX},
    {IDC_SETTINGS, MoveX},
    {IDC_GROUP_ACCOUNTS, MoveX},
    {IDC_ADD_ACCOUNT, MoveX},
    {IDC_EDIT_ACCOUNT, MoveX},
    {IDC_DELETE_ACCOUNT, MoveX},
    {IDC_LIST_ACCOUNTS, MoveX},
    {IDC_SEND_LOG, MoveX},
    {IDC_GROUP_ADMIN, MoveX},
    {IDC_LOGIN, MoveX},
    {IDC_CHANGE_ADMIN_PASSWORD, MoveX},
    controls::kLayoutEnd,
};

ConsoleWindow::ConsoleWindow()
    : controls::ResizableDialog(IDD_CONSOLE),
      backgroundBrush(::CreateSolidBrush(RGB(255, 255, 255))) {}

ConsoleWindow::~ConsoleWindow() {
    Destroy();
}

CountingIconButton& ConsoleWindow::Button(int controlId) {
    for (size_t i = 0; i < kConsoleButtons.size(); ++i) {
        if (kConsoleButtons[i].controlId == controlId) return buttons[i];
    }
    return buttons[0];
}

controls::RoundGroupBox& ConsoleWindow::Group(int controlId) {
    for (size_t i = 0; i < kConsoleGroups.size(); ++i) {
        if (kConsoleGroups[i] == controlId) return groups[i];
    }
    return groups[0];
}

bool ConsoleWindow::OnInitDialog() {
    InitLayout(true, WS_CLIPCHILDREN | WS_THICKFRAME);
    for (size_t i = 0; i < kConsoleButtons.size(); ++i) {
        buttons[i].Attach(Handle(), kConsoleButtons[i].controlId);
        buttons[i].SetIcon(kConsoleButtons[i].iconId, 24, 24);
    }
    for (size_t i = 0; i < kConsoleGroups.size(); ++i)
        groups[i].Attach(Handle(), kConsoleGroups[i]);
    statusLine.Attach(Handle(), IDC_STATUS_LINE);
    statusLine.SetCaptionColor(RGB(128, 128, 128));
    pane.Attach(Handle(), IDC_PANE);
    return true;
}

bool ConsoleWindow::OnCommand(int id, int notifyCode, HWND) {
    // Enter and Esc do nothing in the console; everything else is recorded.
    lastCommandId = id;
    lastNotifyCode = notifyCode;
    return true;
}

bool ConsoleWindow::HandleMessage(UINT message, WPARAM wParam, LPARAM lParam, LRESULT& result) {
    switch (message) {
        case WM_CTLCOLORBTN:
        case WM_CTLCOLORDLG:
        case WM_CTLCOLORSTATIC:
            ::SetBkColor(reinterpret_cast<HDC>(wParam), RGB(255, 255, 255));
            result = reinterpret_cast<LRESULT>(backgroundBrush.Get());
            return true;
        default:
            return ResizableDialog::HandleMessage(message, wParam, lParam, result);
    }
}

}  // namespace pelorin::testing
