#pragma once

#include <optional>
#include <string_view>

namespace pelorin::admin {

// The three-digit code at the start of a received line, nullopt when it has none.
std::optional<int> LeadingReplyCode(std::string_view line);

// A line of a multi-line reply before its last: "250-..." rather than "250 ...".
bool IsContinuationLine(std::string_view line);

}  // namespace pelorin::admin
