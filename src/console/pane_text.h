#pragma once

#include "console/pane_model.h"

#include <deque>
#include <string>
#include <vector>

namespace pelorin {

// The pane's rows as text to take elsewhere (the clipboard, a saved file): UTF-8, one row a
// line, each line ended by CR LF so that Notepad shows the lines. A stamped row carries its
// date before the time ("[2026-12-13 09:05:07] ..."): the pane shows the time only, but a
// copy read the next day needs the day. A separator row becomes an empty line: it keeps one
// session's lines apart from the next without 381 dashes in the text.
std::string PaneText(const std::deque<PaneEntry>& entries);
// Only the given rows, in the pane's order; rows outside the pane are skipped, and so are
// separators before the first line and after the last: a selection of separators alone
// gives nothing.
std::string PaneText(const std::deque<PaneEntry>& entries, std::vector<int> rows);

// A separator row of the pane (not a line that happens to hold dashes).
bool IsSeparator(const PaneEntry& entry);

// "YYYY-MM-DD".
std::string FormatDate(const PaneDate& date);

// Saved files start with the UTF-8 byte order mark: Notepad of every Windows reads the file
// as UTF-8 then, instead of guessing the local code page.
inline constexpr char kUtf8ByteOrderMark[] = "\xEF\xBB\xBF";

struct CalendarTime {
    int year = 0;
    int month = 0;
    int day = 0;
    int hour = 0;
    int minute = 0;
    int second = 0;
};

// A saved pane: the heading line (which server, when), an empty line, then the rows.
std::string SavedPaneText(const std::string& heading, const std::deque<PaneEntry>& entries);

// "YYYY-MM-DD HH:MM:SS", for the heading of a saved pane.
std::string FormatCalendarTime(const CalendarTime& time);

// The save dialog's suggested name: "Pelorin-YYYYMMDD-HHMMSS.txt".
std::string SuggestedPaneFileName(const CalendarTime& now);

}  // namespace pelorin
