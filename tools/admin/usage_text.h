#pragma once

#include <string_view>

namespace pelorin::admin {

// The full --help text; the manual page docs/pelorin-admin.1 says the same at more length.
std::string_view UsageText();

}  // namespace pelorin::admin
