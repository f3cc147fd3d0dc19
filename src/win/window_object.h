#pragma once

#include <windows.h>

namespace pelorin::win {

// The C++ object behind a window: a dialog, a control taken over, a plain or message-only
// window. All of them are found from their handle the same way, through the window's user data
// (GWLP_USERDATA, kept for this and nothing else), which the object sets when it takes the
// window and clears before the window goes, so no handler ever runs on a half-destroyed object.
class WindowObject {
public:
    virtual ~WindowObject() = default;
    WindowObject(const WindowObject&) = delete;
    WindowObject& operator=(const WindowObject&) = delete;

protected:
    WindowObject() = default;
};

void BindObject(HWND window, WindowObject* object);
void UnbindObject(HWND window);
WindowObject* BoundObject(HWND window);

// The object of type T behind the window; null when there is none or it is of another kind.
template <typename T>
T* ObjectFromHandle(HWND window) {
    return dynamic_cast<T*>(BoundObject(window));
}

}  // namespace pelorin::win
