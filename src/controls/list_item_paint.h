#pragma once

namespace pelorin::controls {

// What one owner-drawn row of the colour list box paints, decided from its draw record.
struct ListItemRecord {
    bool hasItem = true;  // false for the empty list's focus-only row (itemID -1)
    bool selected = false;
    bool disabled = false;
    bool focused = false;        // ODS_FOCUS
    bool drawEntire = false;     // ODA_DRAWENTIRE
    bool selectChanged = false;  // ODA_SELECT
    bool focusChanged = false;   // ODA_FOCUS
};

enum class RowFill { None, Highlight, ContextBackground };
enum class RowTextColour { HighlightText, GrayText, ItemColour };

struct ListItemPlan {
    RowFill fill = RowFill::None;
    bool focusRect = false;
    bool drawText = false;
    RowTextColour textColour = RowTextColour::ItemColour;
};

// A row drawn whole or for a change of selection is painted whole: filled (highlight when
// selected, else the context's background colour), its text, and the focus rectangle when it
// has the focus. The list may ask for a row without erasing it first, and a row that relied on
// the background would then keep what was painted there before. A change of focus alone only
// toggles the focus rectangle (it inverts pixels).
ListItemPlan PlanListItem(const ListItemRecord& record);

// DrawText format of a row: one line centred vertically, tabs expanded only for a list with
// LBS_USETABSTOPS.
unsigned ListTextFormat(unsigned listStyle);

}  // namespace pelorin::controls
