#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace pelorin {

// The program keeps UTF-8; the administration service speaks code page 950 (Big5).

// nullopt when the text is not valid UTF-8 or holds a character that code page 950 cannot
// represent: such a value must never reach the server in a damaged form.
std::optional<std::string> Utf8ToCp950(std::string_view utf8);

// Never fails: every byte or byte pair that is not valid code page 950 becomes U+FFFD, so the
// result is always valid UTF-8.
std::string Cp950ToUtf8(std::string_view cp950);

}  // namespace pelorin
