/*
 * Prints a run's lines either as "[HH:MM:SS] text" stamps, optionally wrapped in ANSI colour, or
 * as one JSON object per line. Each public Print method first decides whether its entry is shown
 * at all (quiet mode, JSON-only rows and results) and builds any extra JSON fields. It then hands
 * off to Emit, which picks the format, colour and destination. PrintResult writes its object
 * itself, in pieces, so that a long field can be streamed instead of built whole. Two clocks are
 * injected: the pane clock gives the local stamp of plain lines, and the wall clock gives the UTC
 * time of JSON objects.
 */
#include "line_printer.h"

#include <array>
#include <cstdio>
#include <cstdlib>

#include "json_text.h"

namespace pelorin::admin {

namespace {

// Appended after every coloured line so the colour does not carry over into later output on the
// terminal.
constexpr std::string_view kResetColour = "\x1b[0m";

// The channels are unpacked with red in the low byte, green in the next byte and blue in the
// third.
int Red(Colour colour) {
    return static_cast<int>(colour & 0xFF);
}
int Green(Colour colour) {
    return static_cast<int>((colour >> 8) & 0xFF);
}
int Blue(Colour colour) {
    return static_cast<int>((colour >> 16) & 0xFF);
}

// The xterm 256-colour palette: a 6x6x6 cube from 16 and a grey ramp from 232.
int Nearest256(int red, int green, int blue) {
    // The channel value of each of the six steps of the colour cube.
    static constexpr std::array<int, 6> kLevels{0, 95, 135, 175, 215, 255};
    // Finds the index of the closest level. The comparison is strict, so a tie keeps the lower
    // level: 115 is 20 from both 95 and 135 and gives index 1.
    auto nearestLevel = [](int value) {
        int best = 0;
        for (int i = 1; i < 6; ++i) {
            if (std::abs(kLevels[i] - value) < std::abs(kLevels[best] - value)) best = i;
        }
        return best;
    };
    // Squared distance in RGB space from the requested colour. The square root is not needed
    // because only comparisons are made.
    auto distance = [&](int r, int g, int b) {
        return (r - red) * (r - red) + (g - green) * (g - green) + (b - blue) * (b - blue);
    };
    int r = nearestLevel(red);
    int g = nearestLevel(green);
    int b = nearestLevel(blue);
    // For example, (255,0,0) maps to levels 5,0,0, which is index 16 + 180 = 196.
    int cubeIndex = 16 + 36 * r + 6 * g + b;
    int cubeDistance = distance(kLevels[r], kLevels[g], kLevels[b]);
    int grey = (red + green + blue) / 3;
    // Rounds the average to the nearest of the 24 greys 8, 18, ..., 238, clamped at both ends. For
    // grey 128, (128-8+5)/10 = 12, which gives value 128.
    int step = grey < 8 ? 0 : (grey > 238 ? 23 : (grey - 8 + 5) / 10);
    int greyValue = 8 + 10 * step;
    // The grey wins only when it is strictly closer; a tie keeps the cube colour. For
    // (128,128,128), the cube's best is 135 on each channel, at distance 147, while the grey's
    // distance is 0, so the result is 232 + 12 = 244.
    return distance(greyValue, greyValue, greyValue) < cubeDistance ? 232 + step : cubeIndex;
}

// Chooses the colour kind of a probe result: OK uses the reply colour and critical uses the error
// colour. Warning, unknown and any value outside the switch all fall through to the warning
// colour.
LineKind KindOfState(ProbeState state) {
    switch (state) {
        case ProbeState::kOk:
            return LineKind::Reply;
        case ProbeState::kCritical:
            return LineKind::Error;
        case ProbeState::kWarning:
        case ProbeState::kUnknown:
            break;
    }
    return LineKind::Warning;
}

}  // namespace

// kNone, and any depth not handled by the switch, gives an empty string, so the caller's text
// stays uncoloured.
std::string AnsiForeground(Colour colour, ColourDepth depth) {
    char buffer[32];
    switch (depth) {
        case ColourDepth::kTrue:
            std::snprintf(buffer, sizeof buffer, "\x1b[38;2;%d;%d;%dm", Red(colour), Green(colour),
                          Blue(colour));
            return buffer;
        case ColourDepth::k256:
            std::snprintf(buffer, sizeof buffer, "\x1b[38;5;%dm",
                          Nearest256(Red(colour), Green(colour), Blue(colour)));
            return buffer;
        case ColourDepth::kNone:
            break;
    }
    return {};
}

// kResult and any value outside the switch both give "result".
std::string_view EntryName(Entry entry) {
    switch (entry) {
        case Entry::kSent:
            return "sent";
        case Entry::kReply:
            return "reply";
        case Entry::kLocal:
            return "local";
        case Entry::kError:
            return "error";
        case Entry::kWarning:
            return "warning";
        case Entry::kRow:
            return "row";
        case Entry::kResult:
            break;
    }
    return "result";
}

LinePrinter::LinePrinter(PrintStyle style, Writer writer, Writer diagnostics,
                         TimeOfDayClock paneClock, WallClock wallClock)
    : style(style),
      writer(std::move(writer)),
      diagnostics(std::move(diagnostics)),
      paneClock(std::move(paneClock)),
      wallClock(std::move(wallClock)) {}

void LinePrinter::PrintLine(LineKind kind, Entry entry, std::string_view text,
                            std::optional<int> code) {
    // Quiet mode drops every line except those of the Error and Warning kinds. The test is on
    // kind, not on entry.
    if (style.quiet && kind != LineKind::Error && kind != LineKind::Warning) return;
    std::string extra;
    // Only reply entries carry a code, and only when one was passed in.
    if (entry == Entry::kReply && code) extra = ",\"code\":" + std::to_string(*code);
    Emit(kind, text, entry, extra);
}

void LinePrinter::PrintProbe(const ProbeVerdict& verdict, double seconds, int lastReplyCode,
                             std::string_view server) {
    // In quiet mode only results that are not OK are printed.
    if (style.quiet && verdict.state == ProbeState::kOk) return;
    std::string extra;
    if (!server.empty()) extra = ",\"server\":" + JsonString(server);
    // "exit" is the numeric value of the state enumerator.
    extra += ",\"state\":" + JsonString(StateName(verdict.state)) +
             ",\"exit\":" + std::to_string(static_cast<int>(verdict.state));
    // The seconds field is added only when the verdict has performance data. A reply code of 0
    // counts as none and is left out.
    if (!verdict.performance.empty()) extra += ",\"seconds\":" + FormatSeconds(seconds);
    if (lastReplyCode != 0) extra += ",\"code\":" + std::to_string(lastReplyCode);
    // In JSON the server already has its own field, so the text holds just the summary. Plain
    // lines prefix the name, as in "name: summary".
    const std::string text = server.empty() || style.json
                                 ? verdict.summary
                                 : std::string(server) + ": " + verdict.summary;
    Emit(KindOfState(verdict.state), text, Entry::kResult, extra);
}

void LinePrinter::PrintRow(std::size_t line, std::string_view account, std::string_view outcome,
                           std::string_view text) {
    // Rows are printed only in JSON; in plain mode this prints nothing at all.
    if (!style.json) return;
    Emit(LineKind::Plain, text, Entry::kRow,
         ",\"line\":" + std::to_string(line) + ",\"account\":" + JsonString(account) +
             ",\"outcome\":" + JsonString(outcome));
}

void LinePrinter::PrintResult(std::string_view text, const ResultFields& fields) {
    if (!style.json) return;
    // Starts the same time-and-kind prefix that Emit writes. Each writer call is one piece of a
    // single line, so the pieces must reach the writer in exactly this order, ending with the
    // text, the closing brace and the newline.
    std::string head = "{\"time\":" + JsonString(IsoUtcTime(wallClock())) +
                       ",\"kind\":" + JsonString(EntryName(Entry::kResult));
    if (!fields.json.empty()) head += "," + fields.json;
    writer(head);
    if (fields.streamedField) {
        // Separates the streamed field from the fields before it. The streamed callback writes
        // only the field itself.
        writer(",");
        fields.streamedField(writer);
    }
    writer(",\"text\":" + JsonString(text) + "}\n");
}

void LinePrinter::Emit(LineKind kind, std::string_view text, Entry entry,
                       const std::string& jsonExtra) {
    // In JSON every entry, errors and warnings included, goes to the data writer as one complete
    // object.
    if (style.json) {
        writer("{\"time\":" + JsonString(IsoUtcTime(wallClock())) + ",\"kind\":" +
               JsonString(EntryName(entry)) + jsonExtra + ",\"text\":" + JsonString(text) +
               "}\n");
        return;
    }
    // Whether a line is a diagnostic depends on its entry, not its kind. That choice sets both the
    // colour depth and whether the line goes to the diagnostics writer or the data writer.
    const bool diagnostic = entry == Entry::kError || entry == Entry::kWarning;
    const ColourDepth colour = diagnostic ? style.diagnosticColour : style.colour;
    TimeOfDay now = paneClock();
    std::string line = FormatStamp(now.hour, now.minute, now.second);
    line += text;
    if (colour != ColourDepth::kNone) {
        // The colour wraps the whole line, stamp included, and the reset comes before the newline.
        line = AnsiForeground(ColourOf(kind), colour) + line + std::string(kResetColour);
    }
    (diagnostic ? diagnostics : writer)(line + "\n");
}

}  // namespace pelorin::admin
