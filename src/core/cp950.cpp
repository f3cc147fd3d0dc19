#include "core/cp950.h"

#include <algorithm>

#include "core/cp950_platform.h"

namespace pelorin {
namespace {

constexpr std::string_view kReplacement = "\xEF\xBF\xBD";  // U+FFFD

bool IsAscii(std::string_view text) {
    return std::all_of(text.begin(), text.end(),
                       [](char c) { return static_cast<unsigned char>(c) < 0x80; });
}

bool IsLeadByte(unsigned char byte) {
    return byte >= 0x81 && byte <= 0xFE;
}

bool IsTrailByte(unsigned char byte) {
    return (byte >= 0x40 && byte <= 0x7E) || (byte >= 0xA1 && byte <= 0xFE);
}

// Length of the character unit that starts at pos: a lead byte takes its trail byte with it
// only when that byte can be a trail byte, so a stray lead byte never swallows the ASCII text
// (a reply code, a line's end) that follows it.
std::size_t UnitLength(std::string_view text, std::size_t pos) {
    const auto byte = static_cast<unsigned char>(text[pos]);
    if (IsLeadByte(byte) && pos + 1 < text.size() &&
        IsTrailByte(static_cast<unsigned char>(text[pos + 1]))) {
        return 2;
    }
    return 1;
}

}  // namespace

std::optional<std::string> Utf8ToCp950(std::string_view utf8) {
    if (IsAscii(utf8)) return std::string(utf8);
    std::string out;
    if (!cp950_platform::StrictUtf8ToCp950(utf8, out)) return std::nullopt;
    return out;
}

std::string Cp950ToUtf8(std::string_view cp950) {
    if (IsAscii(cp950)) return std::string(cp950);
    std::string out;
    if (cp950_platform::StrictCp950ToUtf8(cp950, out)) return out;

    // The text holds something invalid: convert one unit at a time, so that both platforms
    // replace exactly the same units.
    out.clear();
    std::string unit;
    for (std::size_t pos = 0; pos < cp950.size();) {
        const std::size_t length = UnitLength(cp950, pos);
        const std::string_view piece = cp950.substr(pos, length);
        if (static_cast<unsigned char>(piece[0]) < 0x80) {
            out += piece;
        } else if (cp950_platform::StrictCp950ToUtf8(piece, unit)) {
            out += unit;
        } else {
            out += kReplacement;
        }
        pos += length;
    }
    return out;
}

}  // namespace pelorin
