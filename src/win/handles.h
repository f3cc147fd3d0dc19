#pragma once

#include <windows.h>

#include <utility>

namespace pelorin::win {

// An owning handle: closed by Close when the owner goes; move-only so it is never closed twice.
template <typename Handle, auto Close>
class UniqueHandle {
public:
    UniqueHandle() = default;
    explicit UniqueHandle(Handle h) : handle(h) {}
    ~UniqueHandle() { Reset(); }
    UniqueHandle(const UniqueHandle&) = delete;
    UniqueHandle& operator=(const UniqueHandle&) = delete;
    UniqueHandle(UniqueHandle&& other) noexcept : handle(std::exchange(other.handle, Handle{})) {}
    UniqueHandle& operator=(UniqueHandle&& other) noexcept {
        if (this != &other) Reset(std::exchange(other.handle, Handle{}));
        return *this;
    }

    Handle Get() const { return handle; }
    explicit operator bool() const { return handle != Handle{}; }
    Handle Release() { return std::exchange(handle, Handle{}); }
    void Reset(Handle h = Handle{}) {
        if (handle != Handle{}) Close(handle);
        handle = h;
    }

private:
    Handle handle{};
};

inline void DeleteGdiObject(HGDIOBJ object) {
    ::DeleteObject(object);
}
inline void DestroyIconHandle(HICON icon) {
    ::DestroyIcon(icon);
}
inline void DestroyCursorHandle(HCURSOR cursor) {
    ::DestroyCursor(cursor);
}
inline void DestroyMenuHandle(HMENU menu) {
    ::DestroyMenu(menu);
}
inline void FreeLibraryHandle(HMODULE module) {
    ::FreeLibrary(module);
}
inline void DeleteDcHandle(HDC dc) {
    ::DeleteDC(dc);
}
inline void DestroyWindowHandle(HWND window) {
    ::DestroyWindow(window);
}
inline void CloseKernelHandle(HANDLE handle) {
    ::CloseHandle(handle);
}

using Font = UniqueHandle<HFONT, &DeleteGdiObject>;
using Brush = UniqueHandle<HBRUSH, &DeleteGdiObject>;
using Pen = UniqueHandle<HPEN, &DeleteGdiObject>;
using Bitmap = UniqueHandle<HBITMAP, &DeleteGdiObject>;
using Icon = UniqueHandle<HICON, &DestroyIconHandle>;
using Cursor = UniqueHandle<HCURSOR, &DestroyCursorHandle>;
using Menu = UniqueHandle<HMENU, &DestroyMenuHandle>;
using Library = UniqueHandle<HMODULE, &FreeLibraryHandle>;
using MemoryDc = UniqueHandle<HDC, &DeleteDcHandle>;
using Window = UniqueHandle<HWND, &DestroyWindowHandle>;
// Files, processes, pipes, events (null, never INVALID_HANDLE_VALUE, when there is none).
using KernelHandle = UniqueHandle<HANDLE, &CloseKernelHandle>;

// Selects an object into a device context and puts the previous one back.
class ScopedSelect {
public:
    ScopedSelect(HDC dc, HGDIOBJ object)
        : dc(dc), previous(object ? ::SelectObject(dc, object) : nullptr) {}
    ~ScopedSelect() {
        if (previous) ::SelectObject(dc, previous);
    }
    ScopedSelect(const ScopedSelect&) = delete;
    ScopedSelect& operator=(const ScopedSelect&) = delete;

private:
    HDC dc;
    HGDIOBJ previous;
};

// Saves the whole state of a device context (objects, colours, modes) and restores it.
class ScopedDcState {
public:
    explicit ScopedDcState(HDC dc) : dc(dc), saved(::SaveDC(dc)) {}
    ~ScopedDcState() {
        if (saved) ::RestoreDC(dc, saved);
    }
    ScopedDcState(const ScopedDcState&) = delete;
    ScopedDcState& operator=(const ScopedDcState&) = delete;

private:
    HDC dc;
    int saved;
};

// GetDC / ReleaseDC.
class WindowDc {
public:
    explicit WindowDc(HWND window) : window(window), dc(::GetDC(window)) {}
    ~WindowDc() {
        if (dc) ::ReleaseDC(window, dc);
    }
    WindowDc(const WindowDc&) = delete;
    WindowDc& operator=(const WindowDc&) = delete;
    HDC Get() const { return dc; }

private:
    HWND window;
    HDC dc;
};

// BeginPaint / EndPaint.
class PaintDc {
public:
    explicit PaintDc(HWND window) : window(window), dc(::BeginPaint(window, &paint)) {}
    ~PaintDc() { ::EndPaint(window, &paint); }
    PaintDc(const PaintDc&) = delete;
    PaintDc& operator=(const PaintDc&) = delete;
    HDC Get() const { return dc; }
    const PAINTSTRUCT& Info() const { return paint; }

private:
    HWND window;
    PAINTSTRUCT paint{};
    HDC dc;
};

// An off-screen bitmap of the given size compatible with a target context, selected into a
// memory context for as long as the object lives; CopyTo transfers it in one BitBlt.
class OffscreenBuffer {
public:
    OffscreenBuffer(HDC target, int width, int height)
        : dc(::CreateCompatibleDC(target)),
          bitmap(::CreateCompatibleBitmap(target, width, height)),
          select(dc.Get(), bitmap.Get()),
          width(width),
          height(height) {}
    HDC Get() const { return dc.Get(); }
    bool Valid() const { return dc && bitmap; }
    void CopyTo(HDC target, int x, int y) const {
        ::BitBlt(target, x, y, width, height, dc.Get(), 0, 0, SRCCOPY);
    }

private:
    MemoryDc dc;
    Bitmap bitmap;
    ScopedSelect select;
    int width;
    int height;
};

}  // namespace pelorin::win
