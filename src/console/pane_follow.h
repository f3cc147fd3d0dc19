#pragma once

#include <vector>

namespace pelorin {

// Whether the pane keeps its newest entry in view and highlighted. Only what the reader does
// decides it: scrolling away, or selecting rows of his own, makes the pane hold still; a
// resize, a change of display scale or a flood of entries never does, whatever they did to
// the rows in view.
class PaneFollow {
public:
    // The newest entry is kept in view and the pane selects it.
    bool Following() const { return !scrolledAway && !holdsSelection; }
    // The reader's rows are selected: the pane leaves the selection alone.
    bool HoldsSelection() const { return holdsSelection; }
    bool ScrolledAway() const { return scrolledAway; }

    // The reader moved the list (scroll bar, wheel, keys); `newestInView` is how he left it.
    void ReaderScrolled(bool newestInView);
    // The reader changed the selection (mouse or keys) to `rows`. A selection of nothing or of
    // the newest row alone is no selection of his own: he is back with the newest entries.
    void ReaderSelected(const std::vector<int>& rows, int newestRow, bool newestInView);
    // The reader let go (Esc): the pane selects and shows the newest entry again.
    void ReaderLetGo();
    // The reader's rows have all left the pane (dropped at the cap, or cleared). He stays
    // where he scrolled to.
    void SelectionGone() { holdsSelection = false; }

private:
    bool scrolledAway = false;
    bool holdsSelection = false;
};

}  // namespace pelorin
