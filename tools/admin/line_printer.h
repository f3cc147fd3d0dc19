#pragma once

#include <chrono>
#include <functional>
#include <string>
#include <string_view>

#include "core/time_of_day.h"
#include "protocol/line_grammar.h"
#include "probe_verdict.h"

namespace pelorin::admin {

enum class ColourDepth { kNone, k256, kTrue };

struct PrintStyle {
    bool json = false;
    // Only errors and warnings: what a script needs to see when a command fails.
    bool quiet = false;
    ColourDepth colour = ColourDepth::kNone;
};

// The ANSI sequence that selects a pane colour (0x00BBGGRR) as the text colour.
std::string AnsiForeground(Colour colour, ColourDepth depth);

// Writes the pane's lines to a stream: "[HH:MM:SS] text" in the kind's colour, or one JSON
// object a line for machines.
class LinePrinter {
public:
    using Writer = std::function<void(std::string_view)>;
    using WallClock = std::function<std::chrono::system_clock::time_point()>;

    LinePrinter(PrintStyle style, Writer writer, TimeOfDayClock paneClock = LocalTimeOfDay,
                WallClock wallClock = std::chrono::system_clock::now);

    // text is in display form already.
    void PrintLine(LineKind kind, std::string_view text);
    // One monitoring result of watch: the stamp and the summary, coloured by its state.
    void PrintProbe(const ProbeVerdict& verdict, double seconds);

private:
    void Emit(LineKind kind, std::string_view text, std::string_view jsonKind,
              const std::string& jsonExtra);

    PrintStyle style;
    Writer writer;
    TimeOfDayClock paneClock;
    WallClock wallClock;
};

std::string_view KindName(LineKind kind);

}  // namespace pelorin::admin
