#pragma once

#include <cstddef>
#include <memory>
#include <string>
#include <string_view>

#include "accounts/bulk_files.h"
#include "accounts/locked_file.h"

namespace pelorin {

// A file that only the user running the program can read: generated passwords go there and
// nowhere else. POSIX: mode 0600, created exclusively, never through a symbolic link. Windows:
// created new with a protected DACL that grants the current user alone. An existing file is
// added to only while it is still private, and, like the result file, it is held by one run
// at a time. Implemented in private_file_posix.cpp and private_file_win32.cpp.
class PrivateFile {
public:
    enum class Opening {
        kCreateNew,       // fails when anything has the name already
        kAppendExisting,  // a resumed run adds to the file of its first run
    };

    // nullptr with the problem when the file cannot be had as asked: kInUse, or, for an existing
    // file, whatever lets anyone but the user at it.
    static std::unique_ptr<PrivateFile> Open(const std::string& path, Opening opening,
                                             FileProblem& problem);
    ~PrivateFile();
    PrivateFile(const PrivateFile&) = delete;
    PrivateFile& operator=(const PrivateFile&) = delete;

    // The whole file from its start, through the handle that was checked.
    FileRead ReadAll(std::size_t maxBytes, std::string& content, std::string& reason);
    // Written through to the disk before it returns: a password is on the server only once it
    // is here, so that neither a kill nor a failed flush can lose one that was set.
    bool Append(std::string_view text, std::string& reason);

    struct Held;  // the platform's handle
    explicit PrivateFile(std::unique_ptr<Held> held);

private:
    std::unique_ptr<Held> held;
};

}  // namespace pelorin
