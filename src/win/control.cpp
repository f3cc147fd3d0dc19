#include "win/control.h"

#include "win/procedure_guard.h"

#include <commctrl.h>

namespace pelorin::win {
namespace {

constexpr UINT_PTR kSubclassId = 0x50454C;

}  // namespace

Control::~Control() {
    Detach();
}

bool Control::Attach(HWND dialog, int controlId) {
    return AttachWindow(::GetDlgItem(dialog, controlId));
}

bool Control::AttachWindow(HWND window) {
    if (!window || hwnd) return false;
    if (!::SetWindowSubclass(window, &Control::SubclassProc, kSubclassId,
                             reinterpret_cast<DWORD_PTR>(this))) {
        return false;
    }
    BindObject(window, this);
    hwnd = window;
    OnAttach();
    return true;
}

void Control::Detach() {
    if (!hwnd) return;
    ::RemoveWindowSubclass(hwnd, &Control::SubclassProc, kSubclassId);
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
    return ::DefSubclassProc(hwnd, message, wParam, lParam);
}

LRESULT CALLBACK Control::SubclassProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam,
                                       UINT_PTR /*id*/, DWORD_PTR refData) {
    auto* self = reinterpret_cast<Control*>(refData);
    if (message == WM_NCDESTROY) {
        self->Detach();
        return ::DefSubclassProc(window, message, wParam, lParam);
    }
    return GuardProcedure(
        "subclass procedure",
        [&] {
            LRESULT result = 0;
            if (self->HandleMessage(message, wParam, lParam, result)) return result;
            return ::DefSubclassProc(window, message, wParam, lParam);
        },
        [&] { return ::DefSubclassProc(window, message, wParam, lParam); });
}

}  // namespace pelorin::win
