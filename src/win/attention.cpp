#include "win/attention.h"

namespace pelorin::win {
namespace {

constexpr UINT kKeepPlace = SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE;

// The user already looks at this window, or at one of its dialogs.
bool InForeground(HWND window) {
    const HWND foreground = ::GetForegroundWindow();
    return foreground && ::GetAncestor(foreground, GA_ROOTOWNER) == window;
}

// Restoring a minimised window gives it the focus on some systems (Wine) whatever the show
// command says: the focus goes back to where it was.
void RestoreWithoutFocus(HWND window) {
    const HWND before = ::GetForegroundWindow();
    ::ShowWindow(window, SW_SHOWNOACTIVATE);
    if (before && ::GetAncestor(before, GA_ROOTOWNER) != window && InForeground(window))
        ::SetForegroundWindow(before);
}

}  // namespace

void ComeForwardWithoutFocus(HWND window) {
    if (!window) return;
    if (::IsIconic(window)) RestoreWithoutFocus(window);
    if (InForeground(window)) return;
    // Windows may keep a plain HWND_TOP below the foreground program's window; passing through
    // the topmost band lifts it, and leaves it an ordinary window at the top of the rest.
    ::SetWindowPos(window, HWND_TOPMOST, 0, 0, 0, 0, kKeepPlace);
    ::SetWindowPos(window, HWND_NOTOPMOST, 0, 0, 0, 0, kKeepPlace);
    FLASHWINFO flash{};
    flash.cbSize = sizeof flash;
    flash.hwnd = window;
    flash.dwFlags = FLASHW_ALL | FLASHW_TIMERNOFG;
    ::FlashWindowEx(&flash);
}

}  // namespace pelorin::win
