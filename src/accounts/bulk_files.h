#pragma once

#include <cstddef>
#include <fstream>
#include <string>
#include <string_view>

namespace pelorin {

// The plain files of a run from an account file: the account file, read whole, and the result
// file, appended to. Paths are UTF-8 on every platform.

enum class FileRead { kRead, kMissing, kTooLarge, kFailed };

// Reads at most maxBytes; kTooLarge reads nothing. reason: the system's words on kFailed.
FileRead ReadWholeFile(const std::string& path, std::size_t maxBytes, std::string& content,
                       std::string& reason);

bool FileExists(const std::string& path);

// A file kept open for appending whose every record is handed to the system at once: a run
// that is killed keeps all it wrote.
class AppendedFile {
public:
    bool Open(const std::string& path);
    bool Append(std::string_view text);

private:
    std::ofstream stream;
};

}  // namespace pelorin
