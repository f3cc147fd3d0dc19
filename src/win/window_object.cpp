#include "win/window_object.h"

namespace pelorin::win {

// The window's user data rather than a property: it is read for every message a window of ours
// gets, and under Wine each property lookup is a round trip to the wineserver while the user
// data of a window of this process is read in place (a flood of reply lines into the pane spent
// most of its time in those round trips).
void BindObject(HWND window, WindowObject* object) {
    if (window) ::SetWindowLongPtrW(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(object));
}

void UnbindObject(HWND window) {
    if (window) ::SetWindowLongPtrW(window, GWLP_USERDATA, 0);
}

WindowObject* BoundObject(HWND window) {
    return window ? reinterpret_cast<WindowObject*>(::GetWindowLongPtrW(window, GWLP_USERDATA))
                  : nullptr;
}

}  // namespace pelorin::win
