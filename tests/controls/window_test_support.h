#pragma once

// Helpers for the tests that drive real windows under Wine: a message pump, a 32-bit canvas
// whose pixels can be read back, and a screenshot of the Wine desktop.

#include <windows.h>

#include <cstdint>
#include <functional>
#include <string>

#include "win/handles.h"

namespace pelorin::testing {

// Tests that put windows on the shared Wine desktop, move the pointer or read pixels back hold
// this lock (a named mutex, seen by every process of the prefix), so that two of them running
// at once under ctest -j do not cover each other's windows or move each other's pointer.
class ScreenLock {
public:
    ScreenLock();
    ~ScreenLock();
    ScreenLock(const ScreenLock&) = delete;
    ScreenLock& operator=(const ScreenLock&) = delete;
    bool Held() const { return held; }

private:
    HANDLE mutex;
    bool held = false;
};

// Handles everything queued for the thread, paint included.
void PumpMessages();
// Pumps until the condition holds or the time is up; returns the condition's last value.
bool PumpUntil(const std::function<bool()>& condition, DWORD timeoutMs = 2000);
// Pumps for a while (lets Wine deliver pointer and paint events).
void PumpFor(DWORD milliseconds);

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

// The window's rectangle relative to its parent's client area.
RECT ChildRect(HWND child);

// Saves the part of the Wine desktop under `window` (frame included) as <folder>/<name>.png,
// through ImageMagick's import. Returns the Linux path, empty on failure.
std::string SaveWindowPicture(HWND window, const std::string& folder, const std::string& name);

}  // namespace pelorin::testing
