#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace pelorin {

// The grammar of the lines a session reports through its sink and everything that shows them
// (the console's pane, pelorin-admin) reads: a prefix picks the kind, the kind its colour.
// Texts are UTF-8 format texts without arguments: "%%" stands for one "%".

// A 24-bit colour in the 0x00BBGGRR form the console's list keeps as item value.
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

enum class LineKind { Reply, Error, AltReply, Warning, Plain };

// The prefixes, compared byte for byte.
inline constexpr std::string_view kReplyPrefix = "|||";
inline constexpr std::string_view kErrorPrefix = "ERR-";
inline constexpr std::string_view kAltReplyPrefix = "L|||";
inline constexpr std::string_view kWarningPrefix = "WARN";

Colour ColourOf(LineKind kind);

struct RoutedLine {
    LineKind kind;
    std::string text;  // the report without its prefix
    bool showWindow;   // an error brings the console window back
};

// Trims the report (ASCII white space at both ends), then picks the kind by the first prefix
// that matches, byte for byte: "|||", "ERR-", "L|||", "WARN", else plain (text kept whole).
RoutedLine RouteReport(std::string_view report);

// What a writer shows of its text: "%%" becomes "%", then every CR and LF is deleted and
// every other control character made visible (VisibleControls). A "%" outside a pair is
// shown as it is. A writer whose lines keep their CR shows it as "\x0D" instead.
enum class CrShown { kDeleted, kEscaped };
std::string DisplayForm(std::string_view text, CrShown cr = CrShown::kDeleted);

// Control characters from outside never reach a list or a terminal: C0 but TAB and DEL
// become "\xNN", C1 (U+0080 to U+009F) "\u00NN". Everything else is kept byte for byte.
std::string VisibleControls(std::string_view utf8);

// Outside text made into a report text: every "%" doubled.
std::string DoublePercent(std::string_view text);

}  // namespace pelorin
