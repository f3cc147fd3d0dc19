#pragma once

#include <string>
#include <string_view>

namespace pelorin {

inline constexpr std::string_view kHelpFileName = "Pelorin.chm";

// The help file beside the program: the program's directory without its trailing
// backslashes, then "\Pelorin.chm" ("C:\" gives "C:\Pelorin.chm").
std::string HelpFilePath(std::string_view moduleDirectory);

// The page of the help file that F1 in a dialog opens, by the dialog's template id. Empty for
// the console window, whose F1 opens the help file at its start, and for any other template.
std::string_view HelpPageOf(int templateId);

// One page of the help file as the help viewer takes it on its command line:
// "C:\Tools\Pelorin.chm::/login.html".
std::string HelpTopicPath(std::string_view helpFile, std::string_view page);

}  // namespace pelorin
