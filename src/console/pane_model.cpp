#include "console/pane_model.h"

#include <utility>

namespace pelorin {

std::string SeparatorText() {
    return std::string(kSeparatorLength, '-');
}

PaneModel::PaneModel(PaneClock clock) : clock(std::move(clock)) {}

// Writers swallow every failure (out of memory, a view that throws): the entry, or the rest of
// the writer's steps, is simply missing. Nothing is reported.
void PaneModel::Report(std::string_view text) {
    try {
        const RoutedLine line = RouteReport(text);
        AddKind(line.kind, line.text);
        if (line.showWindow && observer) observer->OnShowWindowRequested();
    } catch (...) {
    }
}

void PaneModel::AddLine(std::string_view text, int red, int green, int blue) {
    try {
        AppendStamped(text, RgbColour(red, green, blue));
    } catch (...) {
    }
}

void PaneModel::AddKind(LineKind kind, std::string_view text) {
    try {
        AppendStamped(text, ColourOf(kind));
        Append(SeparatorText(), kSeparatorColour);
    } catch (...) {
    }
}

void PaneModel::AddSeparator() {
    try {
        Append(SeparatorText(), kSeparatorColour);
    } catch (...) {
    }
}

void PaneModel::Clear() {
    entries.clear();
    selected = -1;
    if (observer) observer->OnCleared();
}

void PaneModel::AppendStamped(std::string_view text, Colour colour) {
    std::string shown = DisplayForm(text);
    const TimeOfDay now = clock ? clock() : TimeOfDay{};
    Append(FormatStamp(now.hour, now.minute, now.second) + shown, colour);
}

void PaneModel::Append(std::string text, Colour colour) {
    // More than 500 entries: the oldest goes first, so the pane never holds more than 501.
    if (entries.size() >= kPaneCapacity) {
        entries.pop_front();
        if (selected >= 0) --selected;
        if (observer) observer->OnFirstEntryRemoved();
    }
    PaneEntry entry{std::move(text), colour};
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
