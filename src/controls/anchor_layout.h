#pragma once

#include "controls/geometry.h"

#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

namespace pelorin::controls {

// Anchor flags of a layout entry: what happens to a control when the client area grows by
// dx, dy.
enum AnchorFlags : std::uint32_t {
    StretchX = 0x01,       // the right edge moves by dx
    StretchY = 0x02,       // the bottom edge moves by dy
    MoveX = 0x04,          // left and right edges move by dx
    MoveY = 0x08,          // top and bottom edges move by dy
    RepaintOnMove = 0x10,  // the control is invalidated each time it is placed
};

// One entry of a dialog's constant layout table; {-1, 0} ends the table. A control may have
// several entries, applied in turn.
struct LayoutEntry {
    std::int32_t controlId;
    std::uint32_t flags;
};

inline constexpr LayoutEntry kLayoutEnd{-1, 0};

// A table entry with the control's rectangle (dialog client coordinates) when it was recorded.
struct LayoutItem {
    std::int32_t controlId = 0;
    std::uint32_t flags = 0;
    Rect rect;
};

// Walks the table up to its end entry; entries whose control `find` does not know are skipped.
std::vector<LayoutItem> RecordLayout(const LayoutEntry* table,
                                     const std::function<std::optional<Rect>(int)>& find);

struct Placement {
    Rect rect;
    bool place = false;       // set the control's position and size to rect
    bool invalidate = false;  // repaint the control
};

// The edges the item's flags name are computed from the recorded rectangle, never from the
// current one, so repeated resizing does not drift; the other edges keep their current values.
Placement PlaceControl(const LayoutItem& item, const Rect& current, int dx, int dy);

// WM_SIZE's type SIZE_MINIMIZED leaves the controls where they are.
inline constexpr unsigned kSizeMinimized = 1;
inline bool ArrangesOnSize(unsigned sizeType) {
    return sizeType != kSizeMinimized;
}

}  // namespace pelorin::controls
