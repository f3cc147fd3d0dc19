/*
 * Pixel rectangles for painting a group box's frame and caption, all derived from the client
 * rectangle. The caption rectangle is placed within the caption bounds, and the clear patch is
 * placed around the caption.
 */
#include "controls/group_box_geometry.h"

namespace pelorin::controls {

Rect GroupFrameRect(const Rect& client, int fontHeight) {
    // Example: client top 0 with fontHeight 16 puts the frame's top at 0 + 2 + 8 - 1 = 9.
    return {client.left, client.top + 2 + fontHeight / 2 - 1, client.right - 1, client.bottom - 1};
}

Rect GroupCaptionBounds(const Rect& client) {
    // (L, T + 2, R - 1, B - 1) shrunk by 7 horizontally, grown by 1 vertically, moved 2 right.
    const Rect frame{client.left, client.top + 2, client.right - 1, client.bottom - 1};
    return {frame.left + 7 + 2, frame.top - 1, frame.right - 7 + 2, frame.bottom + 1};
}

Rect GroupCaptionRect(const Rect& client, int textWidth, int textHeight) {
    const Rect bounds = GroupCaptionBounds(client);
    return {bounds.left, bounds.top, bounds.left + textWidth, bounds.top + textHeight};
}

Rect GroupCaptionClearRect(const Rect& caption) {
    // The measured caption is widened by one pixel left and right and grown by one at the bottom.
    return {caption.left - 1, caption.top, caption.right + 1, caption.bottom + 1};
}

}  // namespace pelorin::controls
