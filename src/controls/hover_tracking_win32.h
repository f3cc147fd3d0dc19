#pragma once

#include <windows.h>

namespace pelorin::controls {

// Invalidates the whole control with erase and paints it at once.
void RepaintNow(HWND control);

// Asks the system for one WM_MOUSELEAVE for the control.
void RequestMouseLeave(HWND control);

}  // namespace pelorin::controls
