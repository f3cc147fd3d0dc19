/*
 * Reads text as an unsigned decimal and keeps it only when every character was consumed and the
 * number lies from low to high, both inclusive.
 */
#include "option_number.h"

#include <charconv>

namespace pelorin::admin {

bool ParseUnsigned(std::string_view text, unsigned low, unsigned high, unsigned& value) {
    unsigned parsed = 0;
    auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), parsed);
    if (text.empty() || error != std::errc() || end != text.data() + text.size()) return false;
    if (parsed < low || parsed > high) return false;
    value = parsed;
    return true;
}

}  // namespace pelorin::admin
