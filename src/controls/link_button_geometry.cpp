#include "controls/link_button_geometry.h"

namespace pelorin::controls {

Rect LinkTextRect(const Rect& item, int iconWidth, int fontHeight) {
    return item.Offset(iconWidth + 40, (item.Height() - fontHeight) / 2);
}

}  // namespace pelorin::controls
