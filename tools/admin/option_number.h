#pragma once

#include <string_view>

namespace pelorin::admin {

// A whole number of an option, digits only, from low to high; false leaves value as it was.
bool ParseUnsigned(std::string_view text, unsigned low, unsigned high, unsigned& value);

}  // namespace pelorin::admin
