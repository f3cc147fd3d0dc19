#include "dialogs/centred_dialog_win32.h"

#include "dialogs/placement_rule.h"
#include "win/rect.h"

namespace pelorin::dialogs {

bool CentredDialog::OnInitDialog() {
    CentreOverOwner(Handle());
    ShowValues();
    return true;
}

bool CentredDialog::HandleMessage(UINT message, WPARAM wParam, LPARAM lParam, LRESULT& result) {
    if (message != WM_HELP) return false;
    // The help request keeps naming the control F1 was pressed in, so the owner finds this
    // dialog from it.
    if (const HWND owner = ::GetWindow(Handle(), GW_OWNER)) {
        ::SendMessageW(owner, WM_HELP, wParam, lParam);
    }
    result = TRUE;
    return true;
}

void CentreOverOwner(HWND window) {
    const HWND owner = ::GetWindow(window, GW_OWNER);
    // A hidden or minimised owner (the console sits in the tray) gives no useful place.
    const bool ownerUsable = owner && ::IsWindowVisible(owner) && !::IsIconic(owner);

    const RECT work = win::WorkAreaOf(ownerUsable ? owner : window);
    RECT anchor = work;
    if (ownerUsable) ::GetWindowRect(owner, &anchor);
    RECT own{};
    ::GetWindowRect(window, &own);

    const Point origin = CentredOrigin(win::FromRECT(anchor), own.right - own.left,
                                       own.bottom - own.top, win::FromRECT(work));
    ::SetWindowPos(window, nullptr, origin.x, origin.y, 0, 0,
                   SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
}

}  // namespace pelorin::dialogs
