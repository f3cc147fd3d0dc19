/*
 * Maps the child's window rectangle into its parent's client coordinates.
 */
#include "support/child_rect.h"

#include "win/rect.h"

namespace pelorin::testing {

RECT ChildRect(HWND child) {
    return win::ToRECT(win::ChildRectIn(::GetParent(child), child));
}

}  // namespace pelorin::testing
