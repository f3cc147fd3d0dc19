#pragma once

#include <windows.h>

namespace pelorin::win {

// Draws the user's eye to a top-level window without taking the keyboard from the program he
// is typing into: a minimised window is restored, a covered one is lifted above the others,
// and its taskbar button flashes until he activates it.
void ComeForwardWithoutFocus(HWND window);

}  // namespace pelorin::win
