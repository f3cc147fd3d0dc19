#pragma once

#include <memory>
#include <string>
#include <string_view>

namespace pelorin {

// A file that only the user running the program can read: generated passwords go there and
// nowhere else. POSIX: mode 0600, created exclusively, never through a symbolic link. Windows:
// created new with a protected DACL that grants the current user alone. Implemented in
// private_file_posix.cpp and private_file_win32.cpp.
class PrivateFile {
public:
    enum class Opening {
        kCreateNew,       // fails when anything has the name already
        kAppendExisting,  // a resumed run adds to the file of its first run
    };

    // nullptr with the system's reason when the file cannot be had as asked.
    static std::unique_ptr<PrivateFile> Open(const std::string& path, Opening opening,
                                             std::string& reason);
    ~PrivateFile();
    PrivateFile(const PrivateFile&) = delete;
    PrivateFile& operator=(const PrivateFile&) = delete;

    // Written through to the system before it returns, so that a kill afterwards loses nothing.
    bool Append(std::string_view text, std::string& reason);

    struct Held;  // the platform's handle
    explicit PrivateFile(std::unique_ptr<Held> held);

private:
    std::unique_ptr<Held> held;
};

}  // namespace pelorin
