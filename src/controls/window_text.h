/*
 * Reads a window's title into a wide string sized from the length query, plus room for the
 * terminator.
 */
#pragma once

#include <windows.h>

#include <string>

namespace pelorin::controls {

inline std::wstring WindowText(HWND window) {
    std::wstring text(static_cast<size_t>(::GetWindowTextLengthW(window)) + 1, L'\0');
    const int copied = ::GetWindowTextW(window, text.data(), static_cast<int>(text.size()));
    // The string is cut to what was actually copied; a failure gives an empty string.
    text.resize(static_cast<size_t>(copied > 0 ? copied : 0));
    return text;
}

}  // namespace pelorin::controls
