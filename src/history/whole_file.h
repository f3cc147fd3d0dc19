#pragma once

#include <filesystem>
#include <string>

namespace pelorin {

// The file's bytes in one read; false when it cannot be opened or read. Callers bound the
// size they accept before they trust what they got.
bool ReadWholeFile(const std::filesystem::path& path, std::string& bytes);

}  // namespace pelorin
