#pragma once

#include <map>
#include <optional>
#include <string>

namespace pelorin::testing {

// One flat JSON object, as pelorin-admin --json writes a line: string values decoded to UTF-8,
// numbers and literals kept as their text, an array of strings as "[" + its elements joined by
// LF + "]". nullopt when the line is not such an object.
std::optional<std::map<std::string, std::string>> ParseFlatJsonObject(const std::string& line);

}  // namespace pelorin::testing
