#pragma once

#include <string>
#include <string_view>

namespace pelorin {

inline constexpr std::string_view kHelpFileName = "Pelorin.chm";

// The help file beside the program: the program's directory without its trailing
// backslashes, then "\Pelorin.chm" ("C:\" gives "C:\Pelorin.chm").
std::string HelpFilePath(std::string_view moduleDirectory);

}  // namespace pelorin
