#pragma once

#include "controls/geometry.h"

namespace pelorin::controls {

// The caption of the link button starts 40 pixels right of its icon (or of the left edge when
// there is none) and is centred vertically by the font's cell height; it keeps the item's
// size as its clip, so a long text is cut at the right edge.
Rect LinkTextRect(const Rect& item, int iconWidth, int fontHeight);

}  // namespace pelorin::controls
