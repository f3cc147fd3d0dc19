#pragma once

#include <windows.h>

namespace pelorin::win {

// The DPI a window is drawn at: its monitor's when the program is aware of each monitor's
// scale, the system's otherwise (and on systems older than Windows 10).
int WindowDpi(HWND window);

// A system metric at `dpi`: the system's own value for that DPI where it can say, otherwise
// its value at the system DPI scaled.
int SystemMetricAtDpi(int index, int dpi);

// Keeps the dialog manager from moving, resizing and re-fonting a dialog's controls when its
// DPI changes: the dialog does all of that itself. Nothing where the system has no such
// behaviour.
void TakeOverDpiChanges(HWND dialog);

// WM_DPICHANGED, which the build's Windows version leaves out of the headers.
inline constexpr UINT kDpiChangedMessage = 0x02E0;

}  // namespace pelorin::win
