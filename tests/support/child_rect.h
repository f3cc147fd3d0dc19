#pragma once

#include <windows.h>

namespace pelorin::testing {

// The window's rectangle relative to its parent's client area.
RECT ChildRect(HWND child);

}  // namespace pelorin::testing
