#pragma once

#include <windows.h>

#include <cstdint>
#include <string>
#include <vector>

#include "win/handles.h"

namespace pelorin::testing {

// A top-down 32-bit DIB selected into a memory DC, filled with a colour at creation: what a
// window test draws onto or copies from the screen, and reads back pixel by pixel.
class Canvas {
public:
    Canvas(int width, int height, COLORREF fill);
    HDC Dc() const { return dc.Get(); }
    int Width() const { return width; }
    int Height() const { return height; }

    // The one window capture of the tests: copies what `window` shows (the screen for null),
    // from `from` in its client area (on the screen), over the whole canvas.
    void CopyFrom(HWND window, POINT from = {0, 0}) const;

    COLORREF Pixel(int x, int y) const;
    // Pixels of exactly `colour` inside [left, right) x [top, bottom), clipped to the canvas.
    int Count(COLORREF colour, RECT area) const;
    int Count(COLORREF colour) const { return Count(colour, {0, 0, width, height}); }
    bool SameAs(const Canvas& other) const;
    // Every pixel row by row as the DIB holds it, 0x00RRGGBB.
    std::vector<std::uint32_t> Bits() const;
    // Writes the canvas as a 32-bit BMP (for looking at a failing comparison).
    bool SaveBmp(const std::string& windowsPath) const;

private:
    int width;
    int height;
    win::MemoryDc dc;
    const std::uint32_t* bits = nullptr;  // before the bitmap, which sets it
    win::Bitmap bitmap;
    win::ScopedSelect select;
};

}  // namespace pelorin::testing
