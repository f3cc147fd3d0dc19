/*
 * Records each layout table entry with its control's starting rectangle, then computes where a
 * control goes when the client area grows by dx, dy.
 */
#include "controls/anchor_layout.h"

namespace pelorin::controls {
namespace {

constexpr std::uint32_t kAnyAnchor = StretchX | StretchY | MoveX | MoveY | RepaintOnMove;

}  // namespace

std::vector<LayoutItem> RecordLayout(const LayoutEntry* table,
                                     const std::function<std::optional<Rect>(int)>& find) {
    std::vector<LayoutItem> items;
    if (!table) return items;
    for (const LayoutEntry* entry = table;
         !(entry->controlId == kLayoutEnd.controlId && entry->flags == kLayoutEnd.flags); ++entry) {
        if (const std::optional<Rect> rect = find(entry->controlId)) {
            items.push_back({entry->controlId, entry->flags, *rect});
        }
    }
    return items;
}

Placement PlaceControl(const LayoutItem& item, const Rect& current, int dx, int dy) {
    Placement placement{current, false, false};
    // Rect left 10, right 110, dx 20: MoveX gives 30 and 130; StretchX keeps the current left and
    // sets the right edge to 130.
    if (item.flags & (StretchX | MoveX)) {
        placement.rect.right = item.rect.right + dx;
        if (item.flags & MoveX) placement.rect.left = item.rect.left + dx;
    }
    if (item.flags & (StretchY | MoveY)) {
        placement.rect.bottom = item.rect.bottom + dy;
        if (item.flags & MoveY) placement.rect.top = item.rect.top + dy;
    }
    placement.invalidate = (item.flags & RepaintOnMove) != 0;
    placement.place = (item.flags & kAnyAnchor) != 0;
    return placement;
}

}  // namespace pelorin::controls
