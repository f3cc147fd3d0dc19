#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace pelorin::refserver {

// Decodes one base64 line of the dialogue. Only the canonical form is accepted: the standard
// alphabet, a length that is a multiple of four, "=" padding only at the end and unused bits
// of the last group zero. Anything else (blanks included) gives nullopt. An empty line is
// the empty value.
std::optional<std::string> DecodeStrictBase64(std::string_view text);

}  // namespace pelorin::refserver
