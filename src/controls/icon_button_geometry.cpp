/*
 * Layout for the icon button, with no window calls. ThemeStateFor picks the visual-style state,
 * and IconRect places the icon by the style's alignment bits. TextBounds cuts the icon's area out
 * of the item, and TextRect positions the measured caption in what is left. The drawing code calls
 * IconRect, passes its result to TextBounds, measures the text, and then calls TextRect.
 */
#include "controls/icon_button_geometry.h"

namespace pelorin::controls {
namespace {

// These mask the two-bit horizontal and vertical alignment fields. A field value of 0 matches no
// case and leaves that edge at the item's corner.
constexpr unsigned kHorizontalMask = 0x300;
constexpr unsigned kVerticalMask = 0xC00;

}  // namespace

PushButtonState ThemeStateFor(const ButtonItemState& state, bool hovering) {
    if (state.disabled) return PushButtonState::Disabled;
    if (state.selected) return PushButtonState::Pressed;
    if (hovering) return PushButtonState::Hot;
    if (state.focused) return PushButtonState::Defaulted;
    return PushButtonState::Normal;
}

Rect IconRect(const Rect& item, unsigned style, bool hasIcon, int iconWidth, int iconHeight) {
    if (!hasIcon) return {};
    int left = item.left;
    switch (style & kHorizontalMask) {
        case kStyleLeft:
            left = item.left + 5;
            break;
        case kStyleRight:
            left = item.right - 5 - iconWidth;
            break;
        case kStyleCenter:
            // Example: an item 100 wide with a 32-pixel icon gives left 34.
            left = item.left + (item.Width() - iconWidth) / 2;
            break;
        default:
            break;
    }
    int top = item.top;
    switch (style & kVerticalMask) {
        case kStyleTop:
            top = item.top + 4;
            break;
        case kStyleBottom:
            top = item.bottom - 4 - iconHeight;
            break;
        case kStyleVCenter:
            top = item.top + (item.Height() - iconHeight) / 2;
            break;
        default:
            break;
    }
    return {left, top, left + iconWidth, top + iconHeight};
}

Rect TextBounds(const Rect& item, unsigned style, const Rect& icon) {
    Rect bounds = item;
    switch (style & kHorizontalMask) {
        case kStyleLeft:
            bounds.left = icon.right;
            break;
        case kStyleRight:
            bounds.right = icon.left;
            break;
        case kStyleCenter:
            // With horizontal centring the caption goes below the icon, so the top edge moves
            // rather than a side.
            bounds.top = icon.bottom;
            break;
        default:
            break;
    }
    return bounds;
}

Rect TextRect(const Rect& bounds, unsigned style, const Rect& icon, int textWidth, int textHeight) {
    Rect text{bounds.left, bounds.top, bounds.left + textWidth, bounds.top + textHeight};
    const unsigned vertical = style & kVerticalMask;
    if (vertical == kStyleVCenter) {
        // The -1 lifts a vertically centred caption by one pixel. Example: bounds 100x30 and text
        // 40x14 give an offset of 30 and 7.
        return text.Offset((bounds.Width() - textWidth) / 2,
                           (bounds.Height() - textHeight) / 2 - 1);
    }
    if (vertical == kStyleTop || vertical == kStyleBottom) {
        // With top or bottom alignment, the caption's middle is lined up with the icon's middle:
        // the vertical offset is icon.top plus half the icon height, less half the text height.
        return text.Offset((bounds.Width() - textWidth) / 2,
                           icon.top + icon.Height() / 2 - textHeight / 2);
    }
    // Any other vertical value leaves the caption at the bounds' top-left corner.
    return text;
}

}  // namespace pelorin::controls
