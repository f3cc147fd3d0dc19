#pragma once

#include <filesystem>
#include <functional>
#include <string>
#include <string_view>

#include "data_folder.h"

namespace pelorin::refserver {

// How a replacement ended. kUnconfirmed: the new file is in place (the rename happened) but
// the folder could not be synced, so the change may not survive a crash; the caller must treat
// it as made, not as refused.
enum class WriteOutcome { kWritten, kNotWritten, kUnconfirmed };

// The step that makes a rename durable; a test passes one that fails.
using FolderSync = std::function<bool(int folderFd)>;
bool SyncFolderToDisk(int folderFd);

// Replaces `name` in `folder` with `content` so that a crash at any moment leaves either the
// old file or the new one, never a mix: a temporary file beside it ("NAME.tmp", created
// exclusively, never through a link) is written and synced, renamed over the old one, and the
// folder is synced so that the rename itself is durable. `error` says why when not kWritten.
WriteOutcome WriteFileAtomically(const DataFolder& folder, std::string_view name,
                                 std::string_view content, std::string& error,
                                 const FolderSync& syncFolder = SyncFolderToDisk);

// The whole content of a file; false with a reason when it cannot be read.
bool ReadWholeFile(const std::filesystem::path& path, std::string& content, std::string& error);
bool ReadWholeFile(const DataFolder& folder, std::string_view name, std::string& content,
                   std::string& error);

}  // namespace pelorin::refserver
