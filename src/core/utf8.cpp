/*
 * Validates UTF-8 one sequence at a time. Utf8SequenceLength decodes the sequence at the front and
 * returns 0 for anything malformed. ValidUtf8 and FirstInvalidUtf8Line both step through the text
 * by the lengths it returns.
 */
#include "core/utf8.h"

#include <cstdint>

namespace pelorin {

std::size_t Utf8SequenceLength(std::string_view text) {
    if (text.empty()) return 0;
    auto byte = [&](std::size_t i) { return static_cast<std::uint8_t>(text[i]); };
    const std::uint8_t lead = byte(0);
    std::size_t length = 0;
    std::uint32_t minimum = 0;
    std::uint32_t code = 0;
    if (lead < 0x80) return 1;
    // Leads C0 and C1 are excluded because they only start overlong two-byte forms; leads F5 and
    // above would exceed U+10FFFF.
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2, minimum = 0x80, code = lead & 0x1Fu;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3, minimum = 0x800, code = lead & 0x0Fu;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4, minimum = 0x10000, code = lead & 0x07u;
    } else {
        return 0;
    }
    if (text.size() < length) return 0;
    for (std::size_t i = 1; i < length; ++i) {
        if ((byte(i) & 0xC0u) != 0x80u) return 0;
        code = (code << 6) | (byte(i) & 0x3Fu);
    }
    // Rejects overlong forms such as E0 80 80, which decodes to 0, and encoded surrogates such as
    // ED A0 80, which decodes to 0xD800.
    if (code < minimum || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF)) return 0;
    return length;
}

std::string ValidUtf8(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    std::size_t i = 0;
    while (i < text.size()) {
        const std::size_t length = Utf8SequenceLength(text.substr(i));
        if (length == 0) {
            // Each failure replaces one byte, so a cut sequence E2 82 gives two U+FFFD: E2 is too
            // short, and 82 is no lead.
            out += "\xEF\xBF\xBD";
            ++i;
        } else {
            out.append(text.substr(i, length));
            i += length;
        }
    }
    return out;
}

std::size_t FirstInvalidUtf8Line(std::string_view text) {
    std::size_t line = 1;
    std::size_t i = 0;
    while (i < text.size()) {
        const std::size_t length = Utf8SequenceLength(text.substr(i));
        if (length == 0) return line;
        if (text[i] == '\n') ++line;
        i += length;
    }
    return 0;
}

}  // namespace pelorin
