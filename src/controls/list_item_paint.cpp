#include "controls/list_item_paint.h"

namespace pelorin::controls {
namespace {

constexpr unsigned kUseTabStops = 0x80;        // LBS_USETABSTOPS
constexpr unsigned kSingleLineVCenter = 0x24;  // DT_SINGLELINE | DT_VCENTER
constexpr unsigned kExpandTabs = 0x40;         // DT_EXPANDTABS

}  // namespace

ListItemPlan PlanListItem(const ListItemRecord& record) {
    ListItemPlan plan;
    if (!record.hasItem) {
        plan.focusRect = true;
        return plan;
    }
    if (record.selected && (record.drawEntire || record.selectChanged)) {
        plan.fill = RowFill::Highlight;
    } else if (!record.selected && record.selectChanged) {
        plan.fill = RowFill::ContextBackground;
    }
    plan.focusRect = record.focusChanged;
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
