#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <string>
#include <string_view>

namespace pelorin {

// The message pane: every line a session reports and every note of the console becomes one
// time-stamped, coloured entry. This is the portable part (routing, stamping, capping); a
// view mirrors it into the list on screen. Texts are UTF-8.

// A 24-bit colour in the 0x00BBGGRR form the list keeps as item value.
using Colour = std::uint32_t;

constexpr Colour RgbColour(int red, int green, int blue) {
    return static_cast<Colour>(red & 0xFF) | (static_cast<Colour>(green & 0xFF) << 8) |
           (static_cast<Colour>(blue & 0xFF) << 16);
}

inline constexpr Colour kReplyColour = RgbColour(0, 0, 255);
inline constexpr Colour kErrorColour = RgbColour(255, 0, 0);
inline constexpr Colour kAltReplyColour = RgbColour(0, 128, 128);
inline constexpr Colour kWarningColour = RgbColour(255, 128, 0);
inline constexpr Colour kPlainColour = RgbColour(128, 128, 128);
inline constexpr Colour kSeparatorColour = RgbColour(128, 128, 255);

inline constexpr std::size_t kPaneCapacity = 501;
inline constexpr std::size_t kSeparatorLength = 381;

enum class LineKind { Reply, Error, AltReply, Warning, Plain };

Colour ColourOf(LineKind kind);

struct RoutedLine {
    LineKind kind;
    std::string text;  // the report without its prefix
    bool showWindow;   // an error brings the console window back
};

// Trims the report (ASCII white space at both ends), then picks the kind by the first prefix
// that matches, byte for byte: "|||", "ERR-", "L|||", "WARN", else plain (text kept whole).
RoutedLine RouteReport(std::string_view report);

// What a writer shows of its text: "%%" becomes "%", then every CR and LF is deleted. A "%"
// outside a pair is shown as it is.
std::string DisplayForm(std::string_view text);

// "[HH:MM:SS] " for a time of day.
std::string FormatStamp(int hour, int minute, int second);

std::string SeparatorText();

struct TimeOfDay {
    int hour = 0;
    int minute = 0;
    int second = 0;
};
using PaneClock = std::function<TimeOfDay()>;

// The local wall-clock time.
TimeOfDay LocalTimeOfDay();

// The clock of the real console: the local wall-clock time, converted once per second. A flood
// stamps thousands of lines a second, and the conversion costs more than the rest of a write.
class LocalClock {
public:
    TimeOfDay operator()();

private:
    std::int64_t second = -1;
    TimeOfDay time;
};

struct PaneEntry {
    std::string text;
    Colour colour = 0;
};

// What the view of the pane is told, in the order the model changes.
class PaneObserver {
public:
    virtual ~PaneObserver() = default;
    // A new newest entry. Returning false means the view refused it: the model forgets it
    // again and selects nothing, so that model and view keep the same entries.
    virtual bool OnEntryAppended(const PaneEntry& entry) = 0;
    virtual void OnFirstEntryRemoved() = 0;
    // The entry to highlight and scroll into view; -1 for none.
    virtual void OnSelect(int index) = 0;
    // An error was reported: the console window must show itself.
    virtual void OnShowWindowRequested() = 0;
};

class PaneModel {
public:
    explicit PaneModel(PaneClock clock = LocalClock());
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

    const std::deque<PaneEntry>& Entries() const { return entries; }
    // The highlighted entry, -1 for none.
    int Selected() const { return selected; }

private:
    void AppendStamped(std::string_view text, Colour colour);
    void Append(std::string text, Colour colour);

    PaneClock clock;
    PaneObserver* observer = nullptr;
    std::deque<PaneEntry> entries;
    int selected = -1;
};

}  // namespace pelorin
