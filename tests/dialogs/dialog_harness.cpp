/*
 * Drives real dialogs from inside the test process by sending or posting Win32 messages and then
 * running the shared message pump, so each helper returns only after the dialog has handled what
 * it was given. OwnerWindow stands in for the console as a visible owner, and the text helpers
 * convert between UTF-8 strings and the wide-character API.
 */
#include "dialog_harness.h"

#include "dialogs/dialog_texts.h"
#include "win/text.h"
#include "win/window_text.h"

#include <cstdlib>

namespace pelorin::testing {

OwnerWindow::OwnerWindow() {
    hwnd = ::CreateWindowExW(0, L"Static", win::Widen(dialogs::kApplicationTitle).c_str(),
                             WS_OVERLAPPEDWINDOW | WS_VISIBLE, 120, 90, 640, 480, nullptr, nullptr,
                             ::GetModuleHandleW(nullptr), nullptr);
    PumpMessages(nullptr);
}

OwnerWindow::~OwnerWindow() {
    if (hwnd) ::DestroyWindow(hwnd);
}

void ShowAsModal(HWND dialog) {
    ::ShowWindow(dialog, SW_SHOWNORMAL);
    ::UpdateWindow(dialog);
    PumpMessages(dialog);
}

HWND FocusedControl(HWND dialog) {
    // Tries up to 200 times, 10 ms apart (about two seconds), to get the dialog back to the
    // foreground with a focused control. After that it returns whatever has the focus, which may
    // be null.
    for (int attempt = 0; attempt < 200; ++attempt) {
        if (::GetForegroundWindow() != dialog) {
            ::SetForegroundWindow(dialog);
            PumpMessages(dialog);
        }
        const HWND focus = ::GetFocus();
        if (focus && ::GetForegroundWindow() == dialog) return focus;
        ::Sleep(10);
    }
    return ::GetFocus();
}

void PressKey(HWND dialog, WPARAM key) {
    // With no focused window the keys go to the dialog itself.
    const HWND target = ::GetFocus() ? ::GetFocus() : dialog;
    ::PostMessageW(target, WM_KEYDOWN, key, 1);
    ::PostMessageW(target, WM_KEYUP, key, 0xC0000001);
    PumpMessages(dialog);
}

void Click(HWND dialog, int id) {
    ::SendMessageW(::GetDlgItem(dialog, id), BM_CLICK, 0, 0);
    PumpMessages(dialog);
}

std::string ItemText(HWND dialog, int id) {
    const HWND item = ::GetDlgItem(dialog, id);
    return item ? win::WindowText(item) : std::string("<no control>");
}

void SetItemText(HWND dialog, int id, const std::string& utf8) {
    ::SetDlgItemTextW(dialog, id, win::Widen(utf8).c_str());
}

::testing::AssertionResult CentredOver(HWND window, HWND owner) {
    RECT w{}, o{};
    ::GetWindowRect(window, &w);
    ::GetWindowRect(owner, &o);
    // Compares whole-pixel centres. For example, an owner spanning 0..640 and a window spanning
    // 100..541 both centre at 320, so dx is 0.
    const long dx = (w.left + w.right) / 2 - (o.left + o.right) / 2;
    const long dy = (w.top + w.bottom) / 2 - (o.top + o.bottom) / 2;
    if (std::abs(dx) <= 1 && std::abs(dy) <= 1) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "centre off by (" << dx << ", " << dy << ")";
}

}  // namespace pelorin::testing
