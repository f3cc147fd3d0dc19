#include "win/control.h"

#include <commctrl.h>

namespace pelorin::win {
namespace {

constexpr wchar_t kObjectProperty[] = L"Pelorin.Control";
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
    ::SetPropW(window, kObjectProperty, this);
    hwnd = window;
    OnAttach();
    return true;
}

void Control::Detach() {
    if (!hwnd) return;
    ::RemoveWindowSubclass(hwnd, &Control::SubclassProc, kSubclassId);
    ::RemovePropW(hwnd, kObjectProperty);
    hwnd = nullptr;
}

Control* Control::FromHandle(HWND window) {
    return window ? static_cast<Control*>(::GetPropW(window, kObjectProperty)) : nullptr;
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
    LRESULT result = 0;
    if (self->HandleMessage(message, wParam, lParam, result)) return result;
    return ::DefSubclassProc(window, message, wParam, lParam);
}

}  // namespace pelorin::win
