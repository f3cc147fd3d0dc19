/*
 * Turns pane entries into CR LF text for copying and saving. AppendRow writes each row, and the
 * row-subset form first cleans the requested indexes. The date, time and file-name helpers build
 * fixed-width numbers with snprintf.
 */
#include "console/pane_text.h"

#include <algorithm>
#include <cstdio>

namespace pelorin {
namespace {

bool Stamped(const PaneEntry& entry) {
    return entry.date.year > 0 && entry.text.size() >= 11 && entry.text.front() == '[';
}

// The date goes right after the opening bracket and the text follows from its second byte, so
// "[HH:MM:SS] text" becomes "[YYYY-MM-DD HH:MM:SS] text". A separator adds only CR LF, and any
// other row adds its text unchanged.
void AppendRow(std::string& text, const PaneEntry& entry) {
    if (Stamped(entry)) {
        text += '[';
        text += FormatDate(entry.date);
        text += ' ';
        text.append(entry.text, 1);
    } else if (!IsSeparator(entry)) {
        text += entry.text;
    }
    text += "\r\n";
}

}  // namespace

bool IsSeparator(const PaneEntry& entry) {
    return entry.colour == kSeparatorColour && entry.text == SeparatorText();
}

std::string FormatDate(const PaneDate& date) {
    char text[32];
    std::snprintf(text, sizeof(text), "%04d-%02d-%02d", date.year, date.month, date.day);
    return text;
}

std::string PaneText(const std::deque<PaneEntry>& entries) {
    std::string text;
    for (const PaneEntry& entry : entries) AppendRow(text, entry);
    return text;
}

// Sorting and dropping duplicates gives pane order, each row once, whatever order the caller used:
// {5, 2, 2, 9} over six entries becomes {2, 5}, since 9 is outside.
std::string PaneText(const std::deque<PaneEntry>& entries, std::vector<int> rows) {
    std::sort(rows.begin(), rows.end());
    rows.erase(std::unique(rows.begin(), rows.end()), rows.end());
    const auto outside = [&entries](int row) {
        return row < 0 || static_cast<std::size_t>(row) >= entries.size();
    };
    rows.erase(std::remove_if(rows.begin(), rows.end(), outside), rows.end());
    const auto separator = [&entries](int row) {
        return IsSeparator(entries[static_cast<std::size_t>(row)]);
    };
    // first is the earliest non-separator row and last is one past the final one. With only
    // separators, first is the end and last is the start, so nothing is written.
    const auto first = std::find_if_not(rows.begin(), rows.end(), separator);
    const auto last = std::find_if_not(rows.rbegin(), rows.rend(), separator).base();
    std::string text;
    for (auto row = first; row < last; ++row)
        AppendRow(text, entries[static_cast<std::size_t>(*row)]);
    return text;
}

std::string SavedPaneText(const std::string& heading, const std::deque<PaneEntry>& entries) {
    return heading + "\r\n\r\n" + PaneText(entries);
}

std::string FormatCalendarTime(const CalendarTime& time) {
    char text[48];
    std::snprintf(text, sizeof(text), "%04d-%02d-%02d %02d:%02d:%02d", time.year, time.month,
                  time.day, time.hour, time.minute, time.second);
    return text;
}

std::string SuggestedPaneFileName(const CalendarTime& now) {
    char name[64];
    std::snprintf(name, sizeof(name), "Pelorin-%04d%02d%02d-%02d%02d%02d.txt", now.year,
                  now.month, now.day, now.hour, now.minute, now.second);
    return name;
}

}  // namespace pelorin
