#pragma once

#include <chrono>
#include <string>
#include <string_view>

namespace pelorin::admin {

// A JSON string literal with its quotes. Control characters are escaped and bytes that are
// not valid UTF-8 become U+FFFD, so every line stays parseable.
std::string JsonString(std::string_view text);

// UTC in ISO 8601 with milliseconds, e.g. 2024-05-01T04:03:02.001Z: machines reading the
// lines need no knowledge of the time zone they were written in.
std::string IsoUtcTime(std::chrono::system_clock::time_point when);

}  // namespace pelorin::admin
