/*
 * Decides how one colour-list row is painted from its owner-draw record, and picks the DrawText
 * flags for its text. The result is a plan only; the Win32 drawing code carries it out.
 */
#include "controls/list_item_paint.h"

namespace pelorin::controls {
namespace {

constexpr unsigned kUseTabStops = 0x80;        // LBS_USETABSTOPS
constexpr unsigned kSingleLineVCenter = 0x24;  // DT_SINGLELINE | DT_VCENTER
constexpr unsigned kExpandTabs = 0x40;         // DT_EXPANDTABS

}  // namespace

ListItemPlan PlanListItem(const ListItemRecord& record) {
    ListItemPlan plan;
    if (!record.hasItem || !(record.drawEntire || record.selectChanged)) {
        // Example: a record with an item and only ODA_FOCUS set gives no fill, no text and
        // focusRect true. The empty list's row always gets the focus rectangle.
        plan.focusRect = !record.hasItem || record.focusChanged;
        return plan;
    }
    plan.fill = record.selected ? RowFill::Highlight : RowFill::ContextBackground;
    plan.focusRect = record.focused;
    plan.drawText = true;
    if (record.selected) {
        plan.textColour = RowTextColour::HighlightText;
    } else if (record.disabled) {
        plan.textColour = RowTextColour::GrayText;
    }
    return plan;
}

unsigned ListTextFormat(unsigned listStyle) {
    return (listStyle & kUseTabStops) ? kSingleLineVCenter | kExpandTabs : kSingleLineVCenter;
}

}  // namespace pelorin::controls
