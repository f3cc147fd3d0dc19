/*
 * Reaches the visual-style functions of uxtheme.dll by run-time lookup instead of linking.
 * ThemeLibraryState loads the library once to record whether it exists and then releases it. The
 * three wrappers share one lazily built table of entry points that keeps the library loaded for
 * the rest of the run, and each wrapper falls back to null or E_NOTIMPL when its entry point is
 * absent.
 */
#include "controls/theme_library_win32.h"

#include "win/handles.h"
#include "win/library_function.h"

namespace pelorin::controls {
namespace {

constexpr wchar_t kLibraryName[] = L"uxtheme.dll";

using OpenThemeDataFn = HTHEME(WINAPI*)(HWND, LPCWSTR);
using DrawThemeBackgroundFn = HRESULT(WINAPI*)(HTHEME, HDC, int, int, const RECT*, const RECT*);
using CloseThemeDataFn = HRESULT(WINAPI*)(HTHEME);

// The process-wide result of the probe.
int themeLibraryState = -1;

// Loaded on first use and kept for the rest of the run.
struct BoundFunctions {
    // If LoadLibraryW fails, all three pointers stay null, which the wrappers read as unavailable.
    BoundFunctions() : library(::LoadLibraryW(kLibraryName)) {
        if (!library) return;
        open = win::LibraryFunction<OpenThemeDataFn>(library.Get(), "OpenThemeData");
        draw = win::LibraryFunction<DrawThemeBackgroundFn>(library.Get(), "DrawThemeBackground");
        close = win::LibraryFunction<CloseThemeDataFn>(library.Get(), "CloseThemeData");
    }
    win::Library library;
    OpenThemeDataFn open = nullptr;
    DrawThemeBackgroundFn draw = nullptr;
    CloseThemeDataFn close = nullptr;
};

// The function-local static is built on the first call.
const BoundFunctions& Functions() {
    static const BoundFunctions functions;
    return functions;
}

}  // namespace

int ThemeLibraryState() {
    if (themeLibraryState == -1) {
        // The probe's handle is released when it leaves scope; only the answer is kept.
        win::Library probe(::LoadLibraryW(kLibraryName));
        themeLibraryState = probe ? 1 : 0;
    }
    return themeLibraryState;
}

HTHEME ThemeOpen(HWND window, const wchar_t* classList) {
    const BoundFunctions& f = Functions();
    return f.open ? f.open(window, classList) : nullptr;
}

HRESULT ThemeDrawBackground(HTHEME theme, HDC dc, int part, int state, const RECT& rect) {
    const BoundFunctions& f = Functions();
    // The clip rectangle is null, so the whole background rectangle is drawn.
    return f.draw ? f.draw(theme, dc, part, state, &rect, nullptr) : E_NOTIMPL;
}

HRESULT ThemeClose(HTHEME theme) {
    const BoundFunctions& f = Functions();
    return f.close ? f.close(theme) : E_NOTIMPL;
}

// Runs the probe for its side effect; the answer is read later through ThemeLibraryState.
ThemeHandle::ThemeHandle() {
    ThemeLibraryState();
}

}  // namespace pelorin::controls
