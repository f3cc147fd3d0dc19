#include "desktop/tray_tooltip.h"

namespace pelorin {
namespace {

bool IsHighSurrogate(char16_t unit) {
    return unit >= 0xD800 && unit <= 0xDBFF;
}

}  // namespace

std::u16string FitTooltip(std::u16string_view text, std::size_t fieldSize) {
    if (fieldSize == 0) return {};
    const std::size_t room = fieldSize - 1;
    if (text.size() <= room) return std::u16string(text);
    std::size_t length = room;
    // Keeping the first half of a pair alone would leave half a character.
    if (length > 0 && IsHighSurrogate(text[length - 1])) --length;
    return std::u16string(text.substr(0, length));
}

}  // namespace pelorin
