#pragma once

#include <windows.h>

#include <string>

namespace pelorin::win {

// The system's own words for an error code (GetLastError), without the trailing line end; the
// number when the system has no text for it.
std::wstring SystemErrorText(DWORD error);

}  // namespace pelorin::win
