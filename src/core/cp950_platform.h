#pragma once

#include <string>
#include <string_view>

// The strict conversions each platform supplies to cp950.cpp (iconv on POSIX, the code page
// functions on Windows). Both fail on any byte sequence or character they cannot map exactly.
namespace pelorin::cp950_platform {

bool StrictUtf8ToCp950(std::string_view utf8, std::string& out);
bool StrictCp950ToUtf8(std::string_view cp950, std::string& out);

}  // namespace pelorin::cp950_platform
