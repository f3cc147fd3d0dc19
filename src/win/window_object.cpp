#include "win/window_object.h"

namespace pelorin::win {
namespace {

constexpr wchar_t kObjectProperty[] = L"Pelorin.Object";

}  // namespace

void BindObject(HWND window, WindowObject* object) {
    if (window) ::SetPropW(window, kObjectProperty, object);
}

void UnbindObject(HWND window) {
    if (window) ::RemovePropW(window, kObjectProperty);
}

WindowObject* BoundObject(HWND window) {
    return window ? static_cast<WindowObject*>(::GetPropW(window, kObjectProperty)) : nullptr;
}

}  // namespace pelorin::win
