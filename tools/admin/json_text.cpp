/*
 * Builds the JSON string literals and UTC time stamps used in the JSON lines. Text is copied byte
 * by byte: UTF-8 sequences pass through unchanged, and quotes, backslashes and control bytes are
 * escaped.
 */
#include "json_text.h"

#include <cstdint>
#include <cstdio>

#include "core/time_of_day.h"
#include "core/utf8.h"

namespace pelorin::admin {

std::string JsonString(std::string_view text) {
    std::string out = "\"";
    out.reserve(text.size() + 2);
    std::size_t i = 0;
    while (i < text.size()) {
        // A zero length means the byte at i does not start a sequence the helper accepts. That
        // single byte becomes U+FFFD, and the next byte is tried as a fresh start.
        std::size_t length = Utf8SequenceLength(text.substr(i));
        if (length == 0) {
            out += "\xEF\xBF\xBD";
            ++i;
            continue;
        }
        char c = text[i];
        // Multi-byte sequences are copied as they are, since JSON allows raw non-ASCII text. Only
        // single bytes need escaping.
        if (length > 1) {
            out.append(text.substr(i, length));
        } else if (c == '"' || c == '\\') {
            out += '\\';
            out += c;
        } else if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) {
            char escaped[8];
            std::snprintf(escaped, sizeof escaped, "\\u%04x", static_cast<unsigned>(c));
            out += escaped;
        } else {
            out += c;
        }
        i += length;
    }
    out += '"';
    return out;
}

std::string IsoUtcTime(std::chrono::system_clock::time_point when) {
    using namespace std::chrono;
    std::int64_t millis = duration_cast<milliseconds>(when.time_since_epoch()).count();
    // Floor division: for negative times, subtracting 86399999 first makes the truncating division
    // round down. With millis -1, days is -1 and millisOfDay is 86399999, which is 23:59:59.999 on
    // the day before the epoch.
    std::int64_t days = (millis >= 0 ? millis : millis - 86399999) / 86400000;
    std::int64_t millisOfDay = millis - days * 86400000;
    const CalendarDay date = CivilDayFromDays(days);
    const int year = date.year;
    const unsigned month = static_cast<unsigned>(date.month);
    const unsigned day = static_cast<unsigned>(date.day);
    char buffer[40];
    // Example: millisOfDay 14582001 gives hour 14582001/3600000 = 4, minute 243 % 60 = 3, second
    // 14582 % 60 = 2 and millisecond 1, written as 04:03:02.001.
    std::snprintf(buffer, sizeof buffer, "%04d-%02u-%02uT%02d:%02d:%02d.%03dZ", year, month, day,
                  static_cast<int>(millisOfDay / 3600000),
                  static_cast<int>(millisOfDay / 60000 % 60),
                  static_cast<int>(millisOfDay / 1000 % 60), static_cast<int>(millisOfDay % 1000));
    return buffer;
}

}  // namespace pelorin::admin
