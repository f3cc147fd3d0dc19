#pragma once

#include <string_view>

namespace pelorin::admin {

// A line of a multi-line reply before its last: "250-..." rather than "250 ...".
bool IsContinuationLine(std::string_view line);

}  // namespace pelorin::admin
