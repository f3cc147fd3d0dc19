#pragma once

#include <windows.h>

#include "core/rect.h"

namespace pelorin::win {

// The portable rectangle and the API's, field for field.
inline Rect FromRECT(const RECT& r) {
    return {r.left, r.top, r.right, r.bottom};
}

inline RECT ToRECT(const Rect& r) {
    return {r.left, r.top, r.right, r.bottom};
}

}  // namespace pelorin::win
