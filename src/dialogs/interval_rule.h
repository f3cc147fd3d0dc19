#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace pelorin::dialogs {

// The interval box is read as the platform's integer scanner reads a 32-character buffer:
// only its first 31 bytes count.
inline constexpr std::size_t kIntervalTextLimit = 31;

// Reads the auto-monitor interval typed into the settings dialog. Blanks and tabs may surround
// an optionally signed decimal number; anything else, or nothing, is refused. A number beyond
// the 32-bit range becomes the nearest limit. A result of 0 is accepted only when the number
// starts with the digit 0, so "+0" and "-0" are refused as well.
std::optional<std::int32_t> ParseInterval(std::string_view text);

// The interval as the box shows it: a plain signed decimal number.
std::string FormatInterval(std::int32_t seconds);

}  // namespace pelorin::dialogs
