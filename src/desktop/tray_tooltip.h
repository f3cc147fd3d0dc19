#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace pelorin {

// The tooltip as it fits a field of `fieldSize` UTF-16 units with its terminator: a longer
// text is cut at a character boundary, never between the two halves of a surrogate pair.
std::u16string FitTooltip(std::u16string_view text, std::size_t fieldSize);

}  // namespace pelorin
