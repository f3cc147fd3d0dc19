#pragma once

#include <string>
#include <string_view>

namespace pelorin::admin {

// Server text as it may be shown on a terminal: control characters (C0 except TAB, DEL, C1)
// become visible escapes such as \x1b and \u009b, so that no sequence from the server can move
// the cursor, retitle the window or write the clipboard. Everything else is kept.
std::string SafeText(std::string_view text);

}  // namespace pelorin::admin
