#pragma once

#include <chrono>
#include <functional>
#include <optional>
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
    // Of standard output, and of standard error where the plain errors and warnings go.
    ColourDepth colour = ColourDepth::kNone;
    ColourDepth diagnosticColour = ColourDepth::kNone;
};

// The ANSI sequence that selects a pane colour (0x00BBGGRR) as the text colour.
std::string AnsiForeground(Colour colour, ColourDepth depth);

// What a printed line is, for machines: a line sent, a reply received, a note of this side,
// an error, a warning, or the result of the run. Each is the JSON "kind" of its name.
enum class Entry { kSent, kReply, kLocal, kError, kWarning, kRow, kResult };

std::string_view EntryName(Entry entry);

// The closing object of a run in JSON: its fields after "kind", already in JSON form
// ("\"exit\":0,\"code\":250"), then a field that may be too long to build whole, written
// piece by piece through the writer it is given ("\"accounts\":[...]").
struct ResultFields {
    std::string json;
    std::function<void(const std::function<void(std::string_view)>& write)> streamedField;
};

// Writes the pane's lines: "[HH:MM:SS] text" in the kind's colour, or one JSON object a line
// for machines. Plain error and warning lines go to the diagnostics writer (standard error),
// so that what a script captures from standard output is the conversation alone; in JSON every
// object goes to the one writer, as JSON readers read a single stream.
class LinePrinter {
public:
    using Writer = std::function<void(std::string_view)>;
    using WallClock = std::function<std::chrono::system_clock::time_point()>;

    LinePrinter(PrintStyle style, Writer writer, Writer diagnostics,
                TimeOfDayClock paneClock = LocalTimeOfDay,
                WallClock wallClock = std::chrono::system_clock::now);

    // text is in display form already; a reply's code, when it has one, goes into its JSON
    // object.
    void PrintLine(LineKind kind, Entry entry, std::string_view text,
                   std::optional<int> code = std::nullopt);
    // One monitoring result: the stamp and the summary, coloured by its state; in JSON a
    // result object with the state. Always on the data writer: it is what watch reports. A
    // server name, when given, comes before the summary ("name: SMTP OK - ...") and into the
    // JSON object.
    void PrintProbe(const ProbeVerdict& verdict, double seconds, int lastReplyCode,
                    std::string_view server = {});
    // One row of an account file and what became of it (import, reset-passwords); JSON only.
    // `account` is in display form already.
    void PrintRow(std::size_t line, std::string_view account, std::string_view outcome,
                  std::string_view text);
    // The closing object of a run; JSON only.
    void PrintResult(std::string_view text, const ResultFields& fields);

private:
    void Emit(LineKind kind, std::string_view text, Entry entry, const std::string& jsonExtra);

    PrintStyle style;
    Writer writer;
    Writer diagnostics;
    TimeOfDayClock paneClock;
    WallClock wallClock;
};

}  // namespace pelorin::admin
