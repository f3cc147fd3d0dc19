#pragma once

#include <windows.h>

namespace pelorin::testing {

// The window's client size.
SIZE ClientSize(HWND window);

// What Windows sends when the window moves to a monitor of another scale: the new DPI and
// the window rectangle `suggested` grown by what scaling its client area `client` adds.
void SendDpiChange(HWND dialog, RECT suggested, SIZE client, int fromDpi, int toDpi);

// The same for a window on screen, from where it is now.
void ChangeDpi(HWND dialog, int fromDpi, int toDpi);

// The height of the font the control draws its text with; 0 when it has none.
LONG FontHeightOf(HWND control);

}  // namespace pelorin::testing
