/*
 * Keeps, from the reader's scrolls and selections, whether the pane still follows its newest
 * entry; each call overwrites only the flags it touches.
 */
#include "console/pane_follow.h"

namespace pelorin {

void PaneFollow::ReaderScrolled(bool newestInView) {
    scrolledAway = !newestInView;
}

void PaneFollow::ReaderSelected(const std::vector<int>& rows, int newestRow, bool newestInView) {
    holdsSelection = !(rows.empty() || (rows.size() == 1 && rows.front() == newestRow));
    scrolledAway = !newestInView;
}

void PaneFollow::ReaderLetGo() {
    holdsSelection = false;
    scrolledAway = false;
}

}  // namespace pelorin
