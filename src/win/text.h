#pragma once

#include <string>
#include <string_view>

namespace pelorin::win {

// The program keeps UTF-8; the Win32 API gets UTF-16.
std::wstring Widen(std::string_view utf8);
std::string Narrow(std::wstring_view utf16);

}  // namespace pelorin::win
