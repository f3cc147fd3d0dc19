#pragma once

#include <string>
#include <string_view>

namespace pelorin::refserver {

// Client-supplied bytes (code page 950 on the wire) as safe UTF-8 for one log line: converted
// when they are valid code page 950, otherwise every byte outside printable ASCII as \xHH;
// control bytes are always escaped so that a value can never start a line of its own.
std::string LoggableText(std::string_view bytes);

}  // namespace pelorin::refserver
