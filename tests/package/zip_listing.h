#pragma once

// The names in a ZIP file's central directory, read without unpacking anything.

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace pelorin::testing {

// The entries' names in the order of the central directory, or nothing when the file cannot
// be read or is no ZIP this reader understands (a ZIP64 or split archive, or a damaged one).
std::optional<std::vector<std::string>> ZipEntryNames(const std::filesystem::path& zip);

}  // namespace pelorin::testing
