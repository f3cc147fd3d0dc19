#pragma once

#include <windows.h>

namespace pelorin::testing {

// Draws an owner-drawn control's item through its Draw hook onto a canvas of the item's size.
DRAWITEMSTRUCT ButtonItem(HWND button, HDC dc, UINT itemState);

}  // namespace pelorin::testing
