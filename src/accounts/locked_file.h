#pragma once

#include <cstddef>
#include <memory>
#include <string>
#include <string_view>

#include "accounts/bulk_files.h"

namespace pelorin {

// Why a file a run writes to could not be had.
enum class FileRefusal {
    kNone,
    kInUse,            // another run holds it
    kLink,             // a symbolic link or, on Windows, a reparse point
    kNotRegular,       // a directory, a FIFO, a device
    kOtherOwner,       // another user owns it
    kOpenMode,         // POSIX: group or others have a permission; detail: the mode, "0644"
    kGrantedToOthers,  // Windows: the DACL grants another account; detail: its name
    kSystem,           // detail: the system's words
};

struct FileProblem {
    FileRefusal refusal = FileRefusal::kNone;
    std::string detail;
};

// A run's result file, held by the run alone from opening to closing: a second run with the
// same file, in this process or another, is refused at once instead of sending the same rows.
// POSIX: an exclusive flock on the descriptor, taken without waiting. Windows: opened without
// sharing writes or deletion, so that another opening for writing fails. Implemented in
// locked_file_posix.cpp and locked_file_win32.cpp.
class LockedFile {
public:
    // Opens the file for reading and appending, creating it when it is missing; nullptr with the
    // problem when it cannot be had.
    static std::unique_ptr<LockedFile> Open(const std::string& path, FileProblem& problem);
    ~LockedFile();
    LockedFile(const LockedFile&) = delete;
    LockedFile& operator=(const LockedFile&) = delete;

    // The whole file from its start, at most maxBytes (kTooLarge reads nothing).
    FileRead ReadAll(std::size_t maxBytes, std::string& content, std::string& reason);
    // Handed to the system before it returns, so that a kill afterwards loses nothing.
    bool Append(std::string_view text, std::string& reason);

    struct Held;  // the platform's handle
    explicit LockedFile(std::unique_ptr<Held> held);

private:
    std::unique_ptr<Held> held;
};

}  // namespace pelorin
