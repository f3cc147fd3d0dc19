/*
 * Helpers shared by the hover-tracking buttons: a synchronous repaint of the whole control and a
 * request for a single mouse-leave notification.
 */
#include "controls/hover_tracking_win32.h"

#include <commctrl.h>

namespace pelorin::controls {

void RepaintNow(HWND control) {
    ::InvalidateRect(control, nullptr, TRUE);
    ::UpdateWindow(control);
}

void RequestMouseLeave(HWND control) {
    TRACKMOUSEEVENT track{};
    track.cbSize = sizeof track;
    track.dwFlags = TME_LEAVE;
    track.hwndTrack = control;
    ::_TrackMouseEvent(&track);
}

}  // namespace pelorin::controls
