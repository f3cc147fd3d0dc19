#pragma once

#include <windows.h>

#include <vector>

namespace pelorin::win {

// The window's direct children, in Z order (for a dialog, its template's order).
inline std::vector<HWND> ChildWindows(HWND parent) {
    std::vector<HWND> children;
    for (HWND child = ::GetWindow(parent, GW_CHILD); child;
         child = ::GetWindow(child, GW_HWNDNEXT)) {
        children.push_back(child);
    }
    return children;
}

}  // namespace pelorin::win
