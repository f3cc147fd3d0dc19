#include "console/pane_text.h"

#include <algorithm>
#include <cstdio>

namespace pelorin {
namespace {

bool IsSeparator(const PaneEntry& entry) {
    return entry.colour == kSeparatorColour && entry.text == SeparatorText();
}

void AppendRow(std::string& text, const PaneEntry& entry) {
    if (!IsSeparator(entry)) text += entry.text;
    text += "\r\n";
}

}  // namespace

std::string PaneText(const std::deque<PaneEntry>& entries) {
    std::string text;
    for (const PaneEntry& entry : entries) AppendRow(text, entry);
    return text;
}

std::string PaneText(const std::deque<PaneEntry>& entries, std::vector<int> rows) {
    std::sort(rows.begin(), rows.end());
    rows.erase(std::unique(rows.begin(), rows.end()), rows.end());
    std::string text;
    for (const int row : rows) {
        if (row < 0 || static_cast<std::size_t>(row) >= entries.size()) continue;
        AppendRow(text, entries[static_cast<std::size_t>(row)]);
    }
    return text;
}

std::string SuggestedPaneFileName(const CalendarTime& now) {
    char name[64];
    std::snprintf(name, sizeof(name), "Pelorin-%04d%02d%02d-%02d%02d%02d.txt", now.year,
                  now.month, now.day, now.hour, now.minute, now.second);
    return name;
}

}  // namespace pelorin
