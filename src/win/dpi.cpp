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

// user32 is loaded in every process that has windows; its functions are looked up once.
struct DpiFunctions {
    DpiFunctions() {
        const HMODULE user32 = ::GetModuleHandleW(L"user32.dll");
        dpiForWindow = LibraryFunction<GetDpiForWindowFn>(user32, "GetDpiForWindow");
        metricsForDpi = LibraryFunction<GetSystemMetricsForDpiFn>(user32, "GetSystemMetricsForDpi");
        dialogBehaviour =
            LibraryFunction<SetDialogDpiChangeBehaviorFn>(user32, "SetDialogDpiChangeBehavior");
    }
    GetDpiForWindowFn dpiForWindow = nullptr;
    GetSystemMetricsForDpiFn metricsForDpi = nullptr;
    SetDialogDpiChangeBehaviorFn dialogBehaviour = nullptr;
};

const DpiFunctions& Functions() {
    static const DpiFunctions functions;
    return functions;
}

int SystemDpi() {
    const WindowDc screen(nullptr);
    const int dpi = screen.Get() ? ::GetDeviceCaps(screen.Get(), LOGPIXELSY) : 0;
    return dpi > 0 ? dpi : USER_DEFAULT_SCREEN_DPI;
}

}  // namespace

int WindowDpi(HWND window) {
    if (const auto dpiForWindow = Functions().dpiForWindow) {
        const UINT dpi = dpiForWindow(window);
        if (dpi > 0) return static_cast<int>(dpi);
    }
    return SystemDpi();
}

int SystemMetricAtDpi(int index, int dpi) {
    if (const auto metricsForDpi = Functions().metricsForDpi)
        return metricsForDpi(index, static_cast<UINT>(dpi));
    return ::MulDiv(::GetSystemMetrics(index), dpi, SystemDpi());
}

void TakeOverDpiChanges(HWND dialog) {
    if (const auto dialogBehaviour = Functions().dialogBehaviour)
        dialogBehaviour(dialog, kDialogDpiChangesDisabled, kDialogDpiChangesDisabled);
}

RECT WorkAreaOf(HWND window) {
    MONITORINFO info{};
    info.cbSize = sizeof info;
    const HMONITOR monitor = ::MonitorFromWindow(window, MONITOR_DEFAULTTONEAREST);
    if (monitor && ::GetMonitorInfoW(monitor, &info)) return info.rcWork;
    RECT area{};
    ::SystemParametersInfoW(SPI_GETWORKAREA, 0, &area, 0);
    return area;
}

}  // namespace pelorin::win
