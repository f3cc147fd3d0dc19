#pragma once

namespace pelorin {

// Plain rectangle (left, top, right, bottom) in pixels; free of Windows headers so that the
// arithmetic on it is tested on every platform.
struct Rect {
    int left = 0;
    int top = 0;
    int right = 0;
    int bottom = 0;

    int Width() const { return right - left; }
    int Height() const { return bottom - top; }
    Rect Offset(int dx, int dy) const { return {left + dx, top + dy, right + dx, bottom + dy}; }
    bool operator==(const Rect&) const = default;
};

}  // namespace pelorin
