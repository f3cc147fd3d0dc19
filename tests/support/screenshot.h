#pragma once

#include <windows.h>

#include <string>

namespace pelorin::testing {

// Saves the Wine desktop (the whole X display) as <folder>/<name>.png, a Linux path, through
// ImageMagick's import; returns the picture's path, empty when it did not appear in time.
std::string SaveScreenshot(const std::string& folder, const std::string& name);
// The same, cut to the window's rectangle (frame included).
std::string SaveWindowScreenshot(HWND window, const std::string& folder, const std::string& name);

}  // namespace pelorin::testing
