#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace pelorin {

// Length of the valid UTF-8 sequence at the start of text (shortest form, no surrogate, at
// most U+10FFFF); 0 when it is not valid or text is empty.
std::size_t Utf8SequenceLength(std::string_view text);

// The text with every byte that is not part of valid UTF-8 made U+FFFD.
std::string ValidUtf8(std::string_view text);

// The line (from 1) of the first byte that is not valid UTF-8; 0 when all of it is valid.
std::size_t FirstInvalidUtf8Line(std::string_view text);

}  // namespace pelorin
