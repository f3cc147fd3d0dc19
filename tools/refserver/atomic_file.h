#pragma once

#include <filesystem>
#include <string>
#include <string_view>

namespace pelorin::refserver {

// Replaces `path` with `content` so that a crash at any moment leaves either the old file or
// the new one, never a mix: a temporary file beside it is written and synced, renamed over
// the old one, and the folder is synced so that the rename itself is durable.
// On failure returns false with a readable reason in `error`; the old file is untouched.
bool WriteFileAtomically(const std::filesystem::path& path, std::string_view content,
                         std::string& error);

// The whole content of a file; false with a reason when it cannot be read.
bool ReadWholeFile(const std::filesystem::path& path, std::string& content, std::string& error);

}  // namespace pelorin::refserver
