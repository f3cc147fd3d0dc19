#include "win/control.h"

#include "win/procedure_guard.h"

namespace pelorin::win {

Control::~Control() {
    Detach();
}

bool Control::Attach(HWND dialog, int controlId) {
    return AttachWindow(::GetDlgItem(dialog, controlId));
}

// The window procedure is replaced in place rather than through the common controls'
// SetWindowSubclass: that one finds its data through a window property for every message,
// and under Wine each property lookup is a round trip to the wineserver. The object is found
// through the window's user data, which BindObject sets.
bool Control::AttachWindow(HWND window) {
    if (!window || hwnd) return false;
    // Bound first: the procedure finds the object from the first message on.
    BindObject(window, this);
    ::SetLastError(ERROR_SUCCESS);
    const auto previous = reinterpret_cast<WNDPROC>(::SetWindowLongPtrW(
        window, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&Control::SubclassProc)));
    if (!previous && ::GetLastError() != ERROR_SUCCESS) {
        UnbindObject(window);
        return false;
    }
    originalProc = previous;
    hwnd = window;
    OnAttach();
    return true;
}

void Control::Detach() {
    if (!hwnd) return;
    // Put back only while the procedure is still ours: a later subclass that took over from us
    // keeps calling SubclassProc, which hands everything to the original once we are gone.
    const auto current = reinterpret_cast<WNDPROC>(::GetWindowLongPtrW(hwnd, GWLP_WNDPROC));
    if (current == &Control::SubclassProc) {
        ::SetWindowLongPtrW(hwnd, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(originalProc));
    }
    UnbindObject(hwnd);
    hwnd = nullptr;
}

Control* Control::FromHandle(HWND window) {
    return ObjectFromHandle<Control>(window);
}

bool Control::HandleMessage(UINT, WPARAM, LPARAM, LRESULT&) {
    return false;
}

LRESULT Control::CallDefault(UINT message, WPARAM wParam, LPARAM lParam) {
    return ::CallWindowProcW(originalProc, hwnd, message, wParam, lParam);
}

LRESULT CALLBACK Control::SubclassProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    Control* self = FromHandle(window);
    if (!self) {
        // Detached while a later subclass still chains to us: the procedure of the window's
        // class, which is what we took over.
        const auto original = reinterpret_cast<WNDPROC>(::GetClassLongPtrW(window, GCLP_WNDPROC));
        return original ? ::CallWindowProcW(original, window, message, wParam, lParam)
                        : ::DefWindowProcW(window, message, wParam, lParam);
    }
    const WNDPROC original = self->originalProc;
    if (message == WM_NCDESTROY) {
        self->Detach();
        return ::CallWindowProcW(original, window, message, wParam, lParam);
    }
    return GuardProcedure(
        "subclass procedure",
        [&] {
            LRESULT result = 0;
            if (self->HandleMessage(message, wParam, lParam, result)) return result;
            return ::CallWindowProcW(original, window, message, wParam, lParam);
        },
        [&] { return ::CallWindowProcW(original, window, message, wParam, lParam); });
}

}  // namespace pelorin::win
