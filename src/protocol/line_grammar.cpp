/*
 * Sorts a session's report lines into kinds by prefix and colours them, and turns report texts
 * into what a pane shows. RouteReport trims and strips the prefix. DisplayForm undoes the "%%"
 * escaping, drops LF and, unless asked to keep it, CR, then hands the rest to VisibleControls,
 * which rewrites every C0 and C1 control as a hex escape. DoublePercent goes the other way, so
 * outside text survives DisplayForm unchanged.
 */
#include "protocol/line_grammar.h"

namespace pelorin {
namespace {

bool IsBlank(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

std::string_view Trimmed(std::string_view text) {
    while (!text.empty() && IsBlank(text.front())) text.remove_prefix(1);
    while (!text.empty() && IsBlank(text.back())) text.remove_suffix(1);
    return text;
}

struct Prefix {
    std::string_view text;
    LineKind kind;
};

// The first match wins, so "|||L|||x" is a reply that keeps its "L|||".
constexpr Prefix kPrefixes[] = {
    {kReplyPrefix, LineKind::Reply},
    {kErrorPrefix, LineKind::Error},
    {kAltReplyPrefix, LineKind::AltReply},
    {kWarningPrefix, LineKind::Warning},
};

}  // namespace

Colour ColourOf(LineKind kind) {
    switch (kind) {
        case LineKind::Reply:
            return kReplyColour;
        case LineKind::Error:
            return kErrorColour;
        case LineKind::AltReply:
            return kAltReplyColour;
        case LineKind::Warning:
            return kWarningColour;
        case LineKind::Plain:
            break;
    }
    return kPlainColour;
}

RoutedLine RouteReport(std::string_view report) {
    // White space is trimmed before matching, so "  ERR-disk full\r\n" routes as Error with text
    // "disk full" and showWindow true.
    const std::string_view trimmed = Trimmed(report);
    for (const Prefix& prefix : kPrefixes) {
        if (trimmed.starts_with(prefix.text)) {
            return {prefix.kind, std::string(trimmed.substr(prefix.text.size())),
                    prefix.kind == LineKind::Error};
        }
    }
    // No prefix matched: the trimmed text is kept whole, and a plain line never brings the window
    // back.
    return {LineKind::Plain, std::string(trimmed), false};
}

std::string DisplayForm(std::string_view text, CrShown cr) {
    std::string unescaped;
    unescaped.reserve(text.size());
    // Only a pair collapses. For "50%%%", i=2 appends "%" and skips i=3, then i=4 appends the lone
    // "%" because nothing follows it, giving "50%%".
    for (std::size_t i = 0; i < text.size(); ++i) {
        unescaped += text[i];
        if (text[i] == '%' && i + 1 < text.size() && text[i + 1] == '%') ++i;
    }
    std::string shown;
    shown.reserve(unescaped.size());
    // This runs after the unescaping, so a CR or LF is judged as a byte of the text and never as
    // part of a "%" pair.
    for (char c : unescaped) {
        if (c == '\n' || (c == '\r' && cr == CrShown::kDeleted)) continue;
        shown += c;
    }
    // A CR kept by CrShown::kEscaped reaches VisibleControls and comes out as "\x0D".
    return VisibleControls(shown);
}

std::string VisibleControls(std::string_view utf8) {
    static constexpr char kHex[] = "0123456789ABCDEF";
    std::string out;
    out.reserve(utf8.size());
    for (std::size_t i = 0; i < utf8.size(); ++i) {
        const auto byte = static_cast<unsigned char>(utf8[i]);
        // TAB is the only C0 byte kept; ESC (0x1B) becomes "\x1B" and DEL becomes "\x7F".
        if ((byte < 0x20 && byte != '\t') || byte == 0x7F) {
            out += "\\x";
            out += kHex[byte >> 4];
            out += kHex[byte & 0xF];
        } else if (byte == 0xC2 && i + 1 < utf8.size() &&
                   static_cast<unsigned char>(utf8[i + 1]) >= 0x80 &&
                   static_cast<unsigned char>(utf8[i + 1]) <= 0x9F) {
            const auto low = static_cast<unsigned char>(utf8[++i]);
            out += "\\u00";
            out += kHex[low >> 4];
            out += kHex[low & 0xF];
        } else {
            out += static_cast<char>(byte);
        }
    }
    return out;
}

std::string DoublePercent(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (const char c : text) {
        out += c;
        // This is the inverse of DisplayForm's unescaping: "5%" becomes "5%%", which then shows as
        // "5%".
        if (c == '%') out += '%';
    }
    return out;
}

}  // namespace pelorin
