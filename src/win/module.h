#pragma once

#include <string>

namespace pelorin::win {

// The running program's full file name (UTF-8); empty when it does not fit the platform's
// path limit, since a cut path would name another file.
std::string ModulePath();

// A text of the program's string table; empty when it is missing.
std::wstring LoadResourceText(unsigned int id);

}  // namespace pelorin::win
