#pragma once

#include "core/rect.h"

namespace pelorin::dialogs {

struct Point {
    int x = 0;
    int y = 0;
    bool operator==(const Point&) const = default;
};

// Where a window of the given size goes to sit centred over `anchor` (the owner, or the work
// area when there is no visible owner), kept inside `workArea` so that an owner near a screen
// edge never pushes the dialog's caption off the screen. A window larger than the work area
// keeps its top-left corner on it.
Point CentredOrigin(const Rect& anchor, int width, int height, const Rect& workArea);

}  // namespace pelorin::dialogs
