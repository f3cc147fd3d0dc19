#pragma once

// Helpers of the controls' window tests: a 32-bit canvas whose pixels can be read back and
// the owner-draw item of a button. The desk they share with the other window tests (the
// desktop lock, the pump, screenshots) is in tests/support.

#include <windows.h>

#include <cstdint>
#include <functional>
#include <string>

#include "support/child_rect.h"
#include "support/message_pump.h"
#include "support/screen_lock.h"
#include "support/screenshot.h"
#include "win/handles.h"

namespace pelorin::testing {

// A top-down 32-bit DIB selected into a memory DC, filled with a colour at creation.
class Canvas {
public:
    Canvas(int width, int height, COLORREF fill);
    HDC Dc() const { return dc.Get(); }
    int Width() const { return width; }
    int Height() const { return height; }
    COLORREF Pixel(int x, int y) const;
    // Pixels of exactly `colour` inside [left, right) x [top, bottom), clipped to the canvas.
    int Count(COLORREF colour, RECT area) const;
    int Count(COLORREF colour) const { return Count(colour, {0, 0, width, height}); }
    bool SameAs(const Canvas& other) const;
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

// Draws an owner-drawn control's item through its Draw hook onto a canvas of the item's size.
DRAWITEMSTRUCT ButtonItem(HWND button, HDC dc, UINT itemState);

}  // namespace pelorin::testing
