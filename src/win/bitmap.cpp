/*
 * Loads bitmap resources at a requested size. When the stored size differs, it stretches a copy
 * onto a new screen-compatible bitmap with halftone sampling; BitmapSize supplies the source
 * dimensions for that check.
 */
#include "win/bitmap.h"

namespace pelorin::win {

SIZE BitmapSize(HBITMAP bitmap) {
    BITMAP info{};
    if (!bitmap || !::GetObjectW(bitmap, sizeof info, &info)) return {0, 0};
    return {info.bmWidth, info.bmHeight};
}

Bitmap ResourceBitmapAt(int resourceId, int width, int height) {
    if (width <= 0 || height <= 0) return {};
    Bitmap drawn(
        static_cast<HBITMAP>(::LoadImageW(::GetModuleHandleW(nullptr), MAKEINTRESOURCEW(resourceId),
                                          IMAGE_BITMAP, 0, 0, LR_CREATEDIBSECTION)));
    const SIZE size = BitmapSize(drawn.Get());
    // A failed load returns its null handle; an exact size match is returned unscaled.
    if (!drawn || (size.cx == width && size.cy == height)) return drawn;

    const WindowDc screen(nullptr);
    MemoryDc source(::CreateCompatibleDC(screen.Get()));
    MemoryDc target(::CreateCompatibleDC(screen.Get()));
    Bitmap scaled(::CreateCompatibleBitmap(screen.Get(), width, height));
    // If any GDI object cannot be made, the result is null rather than a bitmap of the wrong size.
    if (!source || !target || !scaled) return {};
    {
        // Scoped so both bitmaps are deselected before scaled is returned; drawn is deleted when
        // the function returns.
        const ScopedSelect from(source.Get(), drawn.Get());
        const ScopedSelect to(target.Get(), scaled.Get());
        ::SetStretchBltMode(target.Get(), HALFTONE);
        ::SetBrushOrgEx(target.Get(), 0, 0, nullptr);
        ::StretchBlt(target.Get(), 0, 0, width, height, source.Get(), 0, 0, size.cx, size.cy,
                     SRCCOPY);
    }
    return scaled;
}

}  // namespace pelorin::win
