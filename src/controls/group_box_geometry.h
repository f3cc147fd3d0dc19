#pragma once

#include "controls/geometry.h"

namespace pelorin::controls {

// The rounded frame's rectangle: its top edge runs through the middle of the caption line,
// so it depends on the height of the caption font.
Rect GroupFrameRect(const Rect& client, int fontHeight);

// Where the caption is measured from: the frame rectangle shrunk by 7 left and right, grown by
// 1 at top and bottom and moved 2 to the right.
Rect GroupCaptionBounds(const Rect& client);

// The caption rectangle once measured: at the bounds' top-left with the text's size. It is
// not clipped to the frame.
Rect GroupCaptionRect(const Rect& client, int textWidth, int textHeight);

// The background patch that clears the frame line behind the caption.
Rect GroupCaptionClearRect(const Rect& caption);

}  // namespace pelorin::controls
