#pragma once

#include "controls/geometry.h"

namespace pelorin::controls {

// How far the link button's caption starts right of its icon, at 96 DPI.
inline constexpr int kLinkTextIndent = 40;

// The caption of the link button starts `indent` pixels right of its icon (or of the left edge
// when there is none) and is centred vertically by the font's cell height; it keeps the item's
// size as its clip, so a long text is cut at the right edge.
Rect LinkTextRect(const Rect& item, int iconWidth, int fontHeight, int indent);

}  // namespace pelorin::controls
