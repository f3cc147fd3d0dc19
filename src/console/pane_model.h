#pragma once

#include <cstddef>
#include <deque>
#include <string>
#include <string_view>

#include "core/time_of_day.h"
#include "protocol/line_grammar.h"

namespace pelorin {

// The message pane: every line a session reports and every note of the console becomes one
// time-stamped, coloured entry. This is the portable part (entries, stamps, the cap); the
// line grammar that routes a report is the protocol's, and a view mirrors the entries into
// the list on screen. Texts are UTF-8.

inline constexpr Colour kSeparatorColour = RgbColour(128, 128, 255);

inline constexpr std::size_t kPaneCapacity = 501;
inline constexpr std::size_t kSeparatorLength = 381;

std::string SeparatorText();

// The stamp's time; the day is kept with the entry (a clock without a day leaves it zero).
using PaneClock = DatedClock;

using PaneDate = CalendarDay;

struct PaneEntry {
    std::string text;
    Colour colour = 0;
    // The day the stamp's time fell on: the pane shows the time only, text taken out of it
    // carries both. Zero for a separator.
    PaneDate date;
};

// What the view of the pane is told, in the order the model changes.
class PaneObserver {
public:
    virtual ~PaneObserver() = default;
    // A new newest entry. Returning false means the view refused it: the model forgets it
    // again and selects nothing, so that model and view keep the same entries.
    virtual bool OnEntryAppended(const PaneEntry& entry) = 0;
    virtual void OnFirstEntryRemoved() = 0;
    // Every entry is gone (the user cleared the pane).
    virtual void OnCleared() = 0;
    // The entries of a clear that was undone are back: the view shows them all anew.
    virtual void OnRestored() = 0;
    // The entry to highlight and scroll into view; -1 for none.
    virtual void OnSelect(int index) = 0;
    // An error was reported: the console window must show itself.
    virtual void OnShowWindowRequested() = 0;
};

class PaneModel {
public:
    explicit PaneModel(PaneClock clock = LocalDatedClock());
    PaneModel(const PaneModel&) = delete;
    PaneModel& operator=(const PaneModel&) = delete;

    // The observer is not owned; null detaches it.
    void SetObserver(PaneObserver* newObserver) { observer = newObserver; }

    // One reported line: routed by its prefix and written by the kind's writer.
    void Report(std::string_view text);

    // A time-stamped entry in the caller's colour, no separator.
    void AddLine(std::string_view text, int red, int green, int blue);
    // A time-stamped entry in the kind's colour, then a separator.
    void AddKind(LineKind kind, std::string_view text);
    void AddPlain(std::string_view text) { AddKind(LineKind::Plain, text); }
    void AddReply(std::string_view text) { AddKind(LineKind::Reply, text); }
    void AddAltReply(std::string_view text) { AddKind(LineKind::AltReply, text); }
    void AddError(std::string_view text) { AddKind(LineKind::Error, text); }
    void AddWarning(std::string_view text) { AddKind(LineKind::Warning, text); }
    void AddSeparator();
    // Empties the pane; writers carry on from an empty pane. The entries are kept until the
    // next entry is written, so that the reader can take the clear back.
    void Clear();
    bool CanUndoClear() const { return !cleared.empty(); }
    // Brings back what the last clear took, as it was; nothing once an entry came since.
    void UndoClear();

    const std::deque<PaneEntry>& Entries() const { return entries; }
    // The highlighted entry, -1 for none.
    int Selected() const { return selected; }

private:
    void AppendStamped(std::string_view text, Colour colour);
    void Append(std::string text, Colour colour, PaneDate date = {});

    PaneClock clock;
    PaneObserver* observer = nullptr;
    std::deque<PaneEntry> entries;
    std::deque<PaneEntry> cleared;  // what the last clear took, until the next entry
    int clearedSelection = -1;
    int selected = -1;
};

}  // namespace pelorin
