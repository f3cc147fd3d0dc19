#include "win/window_base.h"

#include <mutex>

#include "win/procedure_guard.h"

namespace pelorin::win {
namespace {

bool RegisterWindowClass(HINSTANCE instance, const wchar_t* className, WNDPROC procedure) {
    // Classes are the process's, and sessions on worker threads each make their message-only
    // window at the same moment: unguarded, the second thread's look misses the class that the
    // first is registering, its own registration is refused, and under Wine its window is
    // then refused as of a class that does not exist yet.
    static std::mutex registering;
    const std::lock_guard<std::mutex> lock(registering);
    WNDCLASSEXW windowClass{};
    if (::GetClassInfoExW(instance, className, &windowClass)) return true;
    windowClass.cbSize = sizeof(windowClass);
    windowClass.lpfnWndProc = procedure;
    windowClass.hInstance = instance;
    windowClass.lpszClassName = className;
    return ::RegisterClassExW(&windowClass) != 0;
}

}  // namespace

WindowBase::~WindowBase() {
    // A derived object is already gone: its handlers must not see the window's last messages.
    if (hwnd) UnbindObject(hwnd);
    DestroyWindow();
}

bool WindowBase::CreateMessageOnly(const wchar_t* className) {
    return Create(className, L"", 0, HWND_MESSAGE);
}

bool WindowBase::CreateTopLevel(const wchar_t* className, const wchar_t* title, DWORD style) {
    return Create(className, title, style, nullptr);
}

bool WindowBase::Create(const wchar_t* className, const wchar_t* title, DWORD style,
                        HWND parent) {
    const HINSTANCE instance = ::GetModuleHandleW(nullptr);
    if (hwnd || !RegisterWindowClass(instance, className, &WindowBase::WindowProc)) return false;
    // WindowProc binds the object at WM_NCCREATE, so it sees the creation messages too.
    return ::CreateWindowExW(0, className, title, style, 0, 0, 0, 0, parent, nullptr, instance,
                             this) != nullptr;
}

void WindowBase::DestroyWindow() {
    if (hwnd) ::DestroyWindow(hwnd);
    hwnd = nullptr;
}

bool WindowBase::HandleMessage(UINT, WPARAM, LPARAM, LRESULT&) {
    return false;
}

LRESULT CALLBACK WindowBase::WindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_NCCREATE) {
        auto* self = static_cast<WindowBase*>(
            reinterpret_cast<const CREATESTRUCTW*>(lParam)->lpCreateParams);
        self->hwnd = window;
        BindObject(window, self);
    }
    auto* self = ObjectFromHandle<WindowBase>(window);
    if (!self) return ::DefWindowProcW(window, message, wParam, lParam);
    if (message == WM_NCDESTROY) {
        UnbindObject(window);
        self->hwnd = nullptr;
        return ::DefWindowProcW(window, message, wParam, lParam);
    }
    return GuardProcedure(
        "window procedure",
        [&] {
            LRESULT result = 0;
            if (self->HandleMessage(message, wParam, lParam, result)) return result;
            return ::DefWindowProcW(window, message, wParam, lParam);
        },
        [&] { return ::DefWindowProcW(window, message, wParam, lParam); });
}

}  // namespace pelorin::win
