#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace pelorin {

// The plain files of a run from an account file: the account file and the files a run appends
// to, read whole. Paths are UTF-8 on every platform.

enum class FileRead { kRead, kMissing, kTooLarge, kFailed };

// Reads at most maxBytes; kTooLarge reads nothing. reason: the system's words on kFailed.
FileRead ReadWholeFile(const std::string& path, std::size_t maxBytes, std::string& content,
                       std::string& reason);

bool FileExists(const std::string& path);

// What a file of records written one by one needs before its next record, so that records never
// run together: nothing after a whole record, a line end after one cut short by a kill, and
// first the closing quote of one cut inside a quoted field (left open, the field would take
// every later record into it).
std::string TornRecordEnd(std::string_view existing);

}  // namespace pelorin
