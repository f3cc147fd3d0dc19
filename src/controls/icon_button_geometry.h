#pragma once

#include "controls/geometry.h"

namespace pelorin::controls {

// Button style bits that place the icon and the caption (same values as the BS_ constants).
inline constexpr unsigned kStyleLeft = 0x100;
inline constexpr unsigned kStyleRight = 0x200;
inline constexpr unsigned kStyleCenter = 0x300;
inline constexpr unsigned kStyleTop = 0x400;
inline constexpr unsigned kStyleBottom = 0x800;
inline constexpr unsigned kStyleVCenter = 0xC00;

// Push-button states of the visual style (part BP_PUSHBUTTON).
enum class PushButtonState { Normal = 1, Hot = 2, Pressed = 3, Disabled = 4, Defaulted = 5 };

struct ButtonItemState {
    bool disabled = false;
    bool selected = false;
    bool focused = false;
};

// The first matching of disabled, pressed, hot, defaulted, normal: a disabled button never
// looks hot even when the pointer was over it when it got disabled.
PushButtonState ThemeStateFor(const ButtonItemState& state, bool hovering);

// Where the icon goes inside the item rectangle by the style's alignment bits; an empty
// rectangle when there is no icon. Halves truncate toward zero.
Rect IconRect(const Rect& item, unsigned style, bool hasIcon, int iconWidth, int iconHeight);

// The area left for the caption once the icon is cut away (left of it, right of it or above
// it, by the horizontal alignment).
Rect TextBounds(const Rect& item, unsigned style, const Rect& icon);

// The caption's rectangle, given its measured single-line size, inside `bounds`.
Rect TextRect(const Rect& bounds, unsigned style, const Rect& icon, int textWidth, int textHeight);

// The pressed look moves icon and caption one pixel right and down.
inline Rect PressedOffset(const Rect& rect, bool selected) {
    return selected ? rect.Offset(1, 1) : rect;
}

}  // namespace pelorin::controls
