#include "win/dpi.h"

#include "win/handles.h"
#include "win/library_function.h"

namespace pelorin::win {
namespace {

using GetDpiForWindowFn = UINT(WINAPI*)(HWND);
using GetSystemMetricsForDpiFn = int(WINAPI*)(int, UINT);
using SetDialogDpiChangeBehaviorFn = BOOL(WINAPI*)(HWND, int, int);

// DDC_DISABLE_ALL: the dialog manager neither resizes the dialog nor lays out or re-fonts
// its controls on a DPI change.
constexpr int kDialogDpiChangesDisabled = 0x0001;

// user32 is loaded in every process that has windows; a function an older Windows lacks is a
// null pointer.
template <typename Fn>
Fn User32Function(const char* name) {
    return LibraryFunction<Fn>(::GetModuleHandleW(L"user32.dll"), name);
}

int SystemDpi() {
    const WindowDc screen(nullptr);
    const int dpi = screen.Get() ? ::GetDeviceCaps(screen.Get(), LOGPIXELSY) : 0;
    return dpi > 0 ? dpi : USER_DEFAULT_SCREEN_DPI;
}

}  // namespace

int WindowDpi(HWND window) {
    static const auto dpiForWindow = User32Function<GetDpiForWindowFn>("GetDpiForWindow");
    if (dpiForWindow) {
        const UINT dpi = dpiForWindow(window);
        if (dpi > 0) return static_cast<int>(dpi);
    }
    return SystemDpi();
}

int SystemMetricAtDpi(int index, int dpi) {
    static const auto metricsForDpi =
        User32Function<GetSystemMetricsForDpiFn>("GetSystemMetricsForDpi");
    if (metricsForDpi) return metricsForDpi(index, static_cast<UINT>(dpi));
    return ::MulDiv(::GetSystemMetrics(index), dpi, SystemDpi());
}

void TakeOverDpiChanges(HWND dialog) {
    static const auto dialogBehaviour =
        User32Function<SetDialogDpiChangeBehaviorFn>("SetDialogDpiChangeBehavior");
    if (dialogBehaviour)
        dialogBehaviour(dialog, kDialogDpiChangesDisabled, kDialogDpiChangesDisabled);
}

}  // namespace pelorin::win
