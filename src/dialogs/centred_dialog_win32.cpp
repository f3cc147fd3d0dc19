#include "dialogs/centred_dialog_win32.h"

#include "dialogs/placement_rule.h"
#include "win/rect.h"

namespace pelorin::dialogs {

bool CentredDialog::OnInitDialog() {
    CentreOverOwner(Handle());
    ShowValues();
    return true;
}

void CentreOverOwner(HWND window) {
    const HWND owner = ::GetWindow(window, GW_OWNER);
    // A hidden or minimised owner (the console sits in the tray) gives no useful place.
    const bool ownerUsable = owner && ::IsWindowVisible(owner) && !::IsIconic(owner);

    MONITORINFO monitor{};
    monitor.cbSize = sizeof monitor;
    if (!::GetMonitorInfoW(
            ::MonitorFromWindow(ownerUsable ? owner : window, MONITOR_DEFAULTTONEAREST),
            &monitor)) {
        return;
    }
    RECT anchor = monitor.rcWork;
    if (ownerUsable) ::GetWindowRect(owner, &anchor);
    RECT own{};
    ::GetWindowRect(window, &own);

    const Point origin = CentredOrigin(win::FromRECT(anchor), own.right - own.left, own.bottom - own.top,
                                       win::FromRECT(monitor.rcWork));
    ::SetWindowPos(window, nullptr, origin.x, origin.y, 0, 0,
                   SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
}

}  // namespace pelorin::dialogs
