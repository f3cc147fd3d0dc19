/*
 * Wraps a memory DC with a 32-bit top-down DIB section selected into it, so pixels are read
 * straight from the DIB memory. Every read calls GdiFlush first so GDI drawing still queued has
 * reached that memory. Members initialise in declaration order, and bits comes before bitmap so
 * MakeDib can fill it in.
 */
#include "support/canvas.h"

#include <cstring>

#include "win/text.h"

namespace pelorin::testing {

namespace {

// The negative height makes row 0 the top, so pixel (x, y) sits at index y * width + x. If
// creation fails, memory stays nullptr and so does bits.
HBITMAP MakeDib(int width, int height, const std::uint32_t** bits) {
    BITMAPINFO info{};
    info.bmiHeader.biSize = sizeof info.bmiHeader;
    info.bmiHeader.biWidth = width;
    info.bmiHeader.biHeight = -height;  // top-down
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    info.bmiHeader.biCompression = BI_RGB;
    void* memory = nullptr;
    HBITMAP bitmap = ::CreateDIBSection(nullptr, &info, DIB_RGB_COLORS, &memory, nullptr, 0);
    *bits = static_cast<const std::uint32_t*>(memory);
    return bitmap;
}

}  // namespace

// bits is declared before bitmap, so its nullptr default is applied first and MakeDib's write
// survives; in the other order the pointer would be reset.
Canvas::Canvas(int width, int height, COLORREF fill)
    : width(width),
      height(height),
      dc(::CreateCompatibleDC(nullptr)),
      bitmap(MakeDib(width, height, &bits)),
      select(dc.Get(), bitmap.Get()) {
    win::Brush brush(::CreateSolidBrush(fill));
    const RECT all{0, 0, width, height};
    ::FillRect(dc.Get(), &all, brush.Get());
}

// Copies width x height pixels from the source DC starting at `from` onto the canvas's top-left
// corner.
void Canvas::CopyFrom(HWND window, POINT from) const {
    win::WindowDc source(window);
    ::BitBlt(dc.Get(), 0, 0, width, height, source.Get(), from.x, from.y, SRCCOPY);
}

// There is no bounds check, so x must be in [0, width) and y in [0, height). For example,
// 0x00112233 becomes RGB(0x11, 0x22, 0x33).
COLORREF Canvas::Pixel(int x, int y) const {
    ::GdiFlush();
    const std::uint32_t value =
        bits[static_cast<size_t>(y) * static_cast<size_t>(width) + static_cast<size_t>(x)];
    // The DIB holds 0x00RRGGBB; COLORREF is 0x00BBGGRR.
    return RGB((value >> 16) & 0xFF, (value >> 8) & 0xFF, value & 0xFF);
}

// A negative left or top starts at 0, and right and bottom stop at the canvas edge. For example,
// {-5, -5, 10, 10} on a 4x4 canvas visits 16 pixels.
int Canvas::Count(COLORREF colour, RECT area) const {
    int count = 0;
    for (int y = area.top < 0 ? 0 : area.top; y < area.bottom && y < height; ++y) {
        for (int x = area.left < 0 ? 0 : area.left; x < area.right && x < width; ++x) {
            if (Pixel(x, y) == colour) ++count;
        }
    }
    return count;
}

// Canvases of different sizes differ; otherwise the raw bytes are compared at 4 per pixel, the
// unused top byte included.
bool Canvas::SameAs(const Canvas& other) const {
    ::GdiFlush();
    if (width != other.width || height != other.height) return false;
    return std::memcmp(bits, other.bits,
                       static_cast<size_t>(width) * static_cast<size_t>(height) * 4) == 0;
}

std::vector<std::uint32_t> Canvas::Bits() const {
    ::GdiFlush();
    return std::vector<std::uint32_t>(
        bits, bits + static_cast<size_t>(width) * static_cast<size_t>(height));
}

// The pixel data starts after both headers: 14 + 40 = 54 bytes. A 2x2 canvas gives imageSize 16
// and bfSize 70. The file is closed on every path after it opens, and false means it could not be
// created or some write failed.
bool Canvas::SaveBmp(const std::string& windowsPath) const {
    ::GdiFlush();
    const DWORD imageSize = static_cast<DWORD>(width) * static_cast<DWORD>(height) * 4;
    BITMAPFILEHEADER file{};
    BITMAPINFOHEADER info{};
    file.bfType = 0x4D42;  // "BM"
    file.bfOffBits = sizeof file + sizeof info;
    file.bfSize = file.bfOffBits + imageSize;
    info.biSize = sizeof info;
    info.biWidth = width;
    info.biHeight = -height;
    info.biPlanes = 1;
    info.biBitCount = 32;
    info.biCompression = BI_RGB;
    const HANDLE out = ::CreateFileW(win::Widen(windowsPath).c_str(), GENERIC_WRITE, 0, nullptr,
                                     CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (out == INVALID_HANDLE_VALUE) return false;
    DWORD written = 0;
    bool ok = ::WriteFile(out, &file, sizeof file, &written, nullptr) &&
              ::WriteFile(out, &info, sizeof info, &written, nullptr) &&
              ::WriteFile(out, bits, imageSize, &written, nullptr);
    ::CloseHandle(out);
    return ok;
}

}  // namespace pelorin::testing
