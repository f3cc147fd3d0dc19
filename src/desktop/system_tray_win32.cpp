/*
 * Shows the program's icon in the notification area through a hidden popup window, whose messages
 * arrive at HandleMessage. Create fills one NOTIFYICONDATAW record. Destroy, the taskbar-restart
 * handler and the callback checks reuse that record afterwards. Callback events go to
 * OnTrayCallback, which asks the provider for the main window on each event.
 */
#include "desktop/system_tray_win32.h"

#include "desktop/tray_tooltip.h"
#include "win/handles.h"
#include "win/text.h"

#include <algorithm>
#include <iterator>
#include <string>

namespace pelorin {
namespace {

constexpr wchar_t kClassName[] = L"PelorinSystemTray";
constexpr wchar_t kWindowTitle[] = L"CSystemTray Dummy Window";

}  // namespace

CSystemTray::CSystemTray() = default;

CSystemTray::~CSystemTray() {
    Destroy();
}

bool CSystemTray::Create(UINT callbackMessage, std::string_view tooltip, HICON icon, UINT id) {
    if (!CreateTopLevel(kClassName, kWindowTitle, WS_POPUP)) return false;
    // Explorer announces a restart with this message; the icon has to be added again then.
    taskbarCreatedMessage = ::RegisterWindowMessageW(L"TaskbarCreated");

    record.cbSize = sizeof(record);
    record.hWnd = Handle();
    record.uID = id;
    record.uFlags = NIF_MESSAGE | NIF_ICON | NIF_TIP;
    record.uCallbackMessage = callbackMessage;
    record.hIcon = icon;
    const std::wstring wide = win::Widen(tooltip);
    const std::u16string fitted =
        FitTooltip(std::u16string(wide.begin(), wide.end()), std::size(record.szTip));
    std::copy(fitted.begin(), fitted.end(), record.szTip);
    record.szTip[fitted.size()] = L'\0';
    return ::Shell_NotifyIconW(NIM_ADD, &record) != FALSE;
}

void CSystemTray::Destroy() {
    record.uFlags = 0;
    ::Shell_NotifyIconW(NIM_DELETE, &record);
    DestroyWindow();
}

LRESULT CSystemTray::OnTrayCallback(WPARAM id, LPARAM event) {
    // wParam carries the icon id; only events for the id given to Create are handled.
    if (id != record.uID) return 0;
    const HWND target = MainWindow();
    if (!target) return 0;  // nothing to show or to own the menu yet
    switch (LOWORD(event)) {
        case WM_LBUTTONDBLCLK:
            ::ShowWindow(target, SW_SHOW);
            ::SetForegroundWindow(target);
            return 1;
        case WM_RBUTTONUP: {
            win::Menu menu(
                ::LoadMenuW(::GetModuleHandleW(nullptr), MAKEINTRESOURCEW(LOWORD(record.uID))));
            if (!menu) return 0;
            const HMENU popup = ::GetSubMenu(menu.Get(), 0);
            if (!popup) return 0;
            POINT cursor{};
            ::GetCursorPos(&cursor);
            // Without the foreground switch the menu would not close on a click elsewhere,
            // and without the empty message after it the next right click would be lost.
            ::SetForegroundWindow(target);
            ::TrackPopupMenu(popup, 0, cursor.x, cursor.y, 0, target, nullptr);
            // With no TPM_RETURNCMD, TrackPopupMenu returns after the menu closes and sends the
            // choice to the main window as WM_COMMAND, so the menu can be freed here.
            menu.Reset();
            ::PostMessageW(target, WM_NULL, 0, 0);
            return 1;
        }
        default:
            return 1;
    }
}

bool CSystemTray::HandleMessage(UINT message, WPARAM wParam, LPARAM lParam, LRESULT& result) {
    // The check against 0 stops a message of 0 from matching the zeroed record before Create sets
    // it.
    if (record.uCallbackMessage != 0 && message == record.uCallbackMessage) {
        result = OnTrayCallback(wParam, lParam);
        return true;
    }
    if (taskbarCreatedMessage != 0 && message == taskbarCreatedMessage) {
        ::Shell_NotifyIconW(NIM_ADD, &record);
        result = 0;
        return true;
    }
    return false;
}

}  // namespace pelorin
