/*
 * Places the link button's caption from its item rectangle, icon width, font height and indent.
 */
#include "controls/link_button_geometry.h"

namespace pelorin::controls {

Rect LinkTextRect(const Rect& item, int iconWidth, int fontHeight, int indent) {
    return item.Offset(iconWidth + indent, (item.Height() - fontHeight) / 2);
}

}  // namespace pelorin::controls
