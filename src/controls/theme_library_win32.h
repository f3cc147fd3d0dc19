#pragma once

#include <windows.h>
#include <uxtheme.h>

namespace pelorin::controls {

// The visual-style library is probed at run time and never linked, so the program runs where
// uxtheme.dll does not exist. The probe runs once per process: -1 not probed yet, 0 absent,
// 1 present.
int ThemeLibraryState();

// OpenThemeData, DrawThemeBackground and CloseThemeData of the library, bound on first use;
// returns null or a failure code when the library or the function cannot be had.
HTHEME ThemeOpen(HWND window, const wchar_t* classList);
HRESULT ThemeDrawBackground(HTHEME theme, HDC dc, int part, int state, const RECT& rect);
HRESULT ThemeClose(HTHEME theme);

// Holds the theme a drawing pass opens. Constructing one runs the probe, so the probe has run
// before the first button paints. The drawing pass closes what it opens; the destructor leaves
// the handle alone.
class ThemeHandle {
public:
    ThemeHandle();
    virtual ~ThemeHandle() = default;
    ThemeHandle(const ThemeHandle&) = delete;
    ThemeHandle& operator=(const ThemeHandle&) = delete;

    HTHEME handle = nullptr;
};

}  // namespace pelorin::controls
