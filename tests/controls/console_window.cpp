#include "console_window.h"

#include "resources/resource_ids.h"

namespace pelorin::testing {

ConsoleWindow::ConsoleWindow()
    : controls::ResizableDialog(IDD_CONSOLE),
      backgroundBrush(::CreateSolidBrush(RGB(255, 255, 255))) {}

ConsoleWindow::~ConsoleWindow() {
    // Destroy runs in the body, so the window goes before the member controls and the brush it
    // paints with are destroyed.
    Destroy();
}

CountingIconButton& ConsoleWindow::Button(int controlId) {
    for (size_t i = 0; i < kConsoleButtonIcons.size(); ++i) {
        if (kConsoleButtonIcons[i].controlId == controlId) return buttons[i];
    }
    // An id missing from the table returns the first button.
    return buttons[0];
}

controls::RoundGroupBox& ConsoleWindow::Group(int controlId) {
    for (size_t i = 0; i < kConsoleFrameIds.size(); ++i) {
        if (kConsoleFrameIds[i] == controlId) return groups[i];
    }
    return groups[0];
}

bool ConsoleWindow::OnInitDialog() {
    InitLayout(true, WS_CLIPCHILDREN | WS_THICKFRAME);
    for (size_t i = 0; i < kConsoleButtonIcons.size(); ++i) {
        buttons[i].Attach(Handle(), kConsoleButtonIcons[i].controlId);
        buttons[i].SetIcon(kConsoleButtonIcons[i].iconId, 24, 24);
    }
    for (size_t i = 0; i < kConsoleFrameIds.size(); ++i)
        groups[i].Attach(Handle(), kConsoleFrameIds[i]);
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
