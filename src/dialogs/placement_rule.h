#pragma once

namespace pelorin::dialogs {

struct Box {
    int left = 0;
    int top = 0;
    int right = 0;
    int bottom = 0;
    int Width() const { return right - left; }
    int Height() const { return bottom - top; }
};

struct Point {
    int x = 0;
    int y = 0;
    bool operator==(const Point&) const = default;
};

// Where a window of the given size goes to sit centred over `anchor` (the owner, or the work
// area when there is no visible owner), kept inside `workArea` so that an owner near a screen
// edge never pushes the dialog's caption off the screen. A window larger than the work area
// keeps its top-left corner on it.
Point CentredOrigin(const Box& anchor, int width, int height, const Box& workArea);

}  // namespace pelorin::dialogs
