#include "console/pane_model.h"

#include "core/exception_report.h"

#include <utility>

namespace pelorin {

std::string SeparatorText() {
    return std::string(kSeparatorLength, '-');
}

PaneModel::PaneModel(PaneClock clock) : clock(std::move(clock)) {}

// A writer never throws (out of memory, a view that throws): the entry, or the rest of the
// writer's steps, is missing, and the failure is reported as a window procedure's is.
void PaneModel::Report(std::string_view text) {
    try {
        const RoutedLine line = RouteReport(text);
        AddKind(line.kind, line.text);
        if (line.showWindow && observer) observer->OnShowWindowRequested();
    } catch (...) {
        ReportCurrentException("message pane");
    }
}

void PaneModel::AddLine(std::string_view text, int red, int green, int blue) {
    try {
        AppendStamped(text, RgbColour(red, green, blue));
    } catch (...) {
        ReportCurrentException("message pane");
    }
}

void PaneModel::AddKind(LineKind kind, std::string_view text) {
    try {
        AppendStamped(text, ColourOf(kind));
        Append(SeparatorText(), kSeparatorColour);
    } catch (...) {
        ReportCurrentException("message pane");
    }
}

void PaneModel::AddSeparator() {
    try {
        Append(SeparatorText(), kSeparatorColour);
    } catch (...) {
        ReportCurrentException("message pane");
    }
}

void PaneModel::Clear() {
    if (entries.empty()) return;
    cleared.swap(entries);
    entries.clear();
    clearedSelection = selected;
    selected = -1;
    if (observer) observer->OnCleared();
}

void PaneModel::UndoClear() {
    if (cleared.empty() || !entries.empty()) return;
    entries.swap(cleared);
    cleared.clear();
    selected = clearedSelection;
    if (observer) observer->OnRestored();
}

void PaneModel::AppendStamped(std::string_view text, Colour colour) {
    std::string shown = DisplayForm(text);
    const DatedTime now = clock ? clock() : DatedTime{};
    Append(FormatStamp(now.time.hour, now.time.minute, now.time.second) + shown, colour, now.day);
}

void PaneModel::Append(std::string text, Colour colour, PaneDate date) {
    // A new entry ends the chance to take the last clear back.
    cleared.clear();
    // More than 500 entries: the oldest goes first, so the pane never holds more than 501.
    if (entries.size() >= kPaneCapacity) {
        entries.pop_front();
        if (selected >= 0) --selected;
        if (observer) observer->OnFirstEntryRemoved();
    }
    PaneEntry entry{std::move(text), colour, date};
    if (observer && !observer->OnEntryAppended(entry)) {
        selected = -1;
        observer->OnSelect(-1);
        return;
    }
    entries.push_back(std::move(entry));
    selected = static_cast<int>(entries.size()) - 1;
    if (observer) observer->OnSelect(selected);
}

}  // namespace pelorin
