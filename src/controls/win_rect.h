/*
 * Converts between the Win32 RECT and the program's Rect field by field, without normalising.
 */
#pragma once

#include <windows.h>

#include "controls/geometry.h"

namespace pelorin::controls {

inline Rect FromRECT(const RECT& r) {
    return {r.left, r.top, r.right, r.bottom};
}

inline RECT ToRECT(const Rect& r) {
    return {r.left, r.top, r.right, r.bottom};
}

}  // namespace pelorin::controls
