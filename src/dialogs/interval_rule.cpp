#include "dialogs/interval_rule.h"

#include <limits>

namespace pelorin::dialogs {
namespace {

bool IsBlank(char c) {
    return c == ' ' || c == '\t';
}

bool IsDigit(char c) {
    return c >= '0' && c <= '9';
}

std::size_t SkipBlanks(std::string_view text, std::size_t pos) {
    while (pos < text.size() && IsBlank(text[pos])) ++pos;
    return pos;
}

}  // namespace

std::optional<std::int32_t> ParseInterval(std::string_view text) {
    text = text.substr(0, kIntervalTextLimit);
    std::size_t pos = SkipBlanks(text, 0);
    const char first = pos < text.size() ? text[pos] : '\0';

    bool negative = false;
    if (pos < text.size() && (text[pos] == '+' || text[pos] == '-')) {
        negative = text[pos] == '-';
        ++pos;
    }
    // The magnitude stops growing one past the largest 32-bit value, so 31 digits never
    // overflow and the limits still come out exactly.
    constexpr std::int64_t kCeiling = std::int64_t{std::numeric_limits<std::int32_t>::max()} + 1;
    std::int64_t magnitude = 0;
    while (pos < text.size() && IsDigit(text[pos])) {
        magnitude = magnitude * 10 + (text[pos] - '0');
        if (magnitude > kCeiling) magnitude = kCeiling;
        ++pos;
    }
    std::int64_t value = negative ? -magnitude : magnitude;
    if (value > std::numeric_limits<std::int32_t>::max())
        value = std::numeric_limits<std::int32_t>::max();

    // Also catches a bare sign, an empty box and text without digits.
    if (value == 0 && first != '0') return std::nullopt;
    if (SkipBlanks(text, pos) != text.size()) return std::nullopt;
    return static_cast<std::int32_t>(value);
}

std::string FormatInterval(std::int32_t seconds) {
    return std::to_string(seconds);
}

}  // namespace pelorin::dialogs
