#pragma once

#include <windows.h>

#include <string>

namespace pelorin::win {

// A window's text as the API gives it (UTF-16) and as the program keeps it (UTF-8).
std::wstring WideWindowText(HWND window);
std::string WindowText(HWND window);

}  // namespace pelorin::win
