/*
 * Builds the DRAWITEMSTRUCT a whole-item WM_DRAWITEM would carry for a button, sized to its client
 * area, so a test can call a control's Draw directly.
 */
#include "button_item.h"

namespace pelorin::testing {

DRAWITEMSTRUCT ButtonItem(HWND button, HDC dc, UINT itemState) {
    DRAWITEMSTRUCT item{};
    item.CtlType = ODT_BUTTON;
    item.CtlID = static_cast<UINT>(::GetDlgCtrlID(button));
    item.itemAction = ODA_DRAWENTIRE;
    item.itemState = itemState;
    item.hwndItem = button;
    item.hDC = dc;
    ::GetClientRect(button, &item.rcItem);
    return item;
}

}  // namespace pelorin::testing
