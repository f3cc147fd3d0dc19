#pragma once

namespace pelorin::controls {

// What one owner-drawn row of the colour list box paints, decided from its draw record.
struct ListItemRecord {
    bool hasItem = true;  // false for the empty list's focus-only row (itemID -1)
    bool selected = false;
    bool disabled = false;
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

// An unselected row drawn whole gets no fill (the list's background shows); one that has just
// lost the selection is filled with the context's background colour.
ListItemPlan PlanListItem(const ListItemRecord& record);

// DrawText format of a row: one line centred vertically, tabs expanded only for a list with
// LBS_USETABSTOPS.
unsigned ListTextFormat(unsigned listStyle);

}  // namespace pelorin::controls
