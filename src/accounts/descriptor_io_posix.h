#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "accounts/bulk_files.h"
#include "accounts/locked_file.h"

namespace pelorin::posix {

// An open descriptor, closed once when its owner goes.
class Descriptor {
public:
    explicit Descriptor(int fd) : fd(fd) {}
    ~Descriptor();
    Descriptor(const Descriptor&) = delete;
    Descriptor& operator=(const Descriptor&) = delete;
    int Get() const { return fd; }

private:
    int fd;
};

// The whole text, however the system splits the writes; false with errno set.
bool WriteAll(int fd, std::string_view text);

// An exclusive lock on the open file, held until the descriptor closes, taken without waiting:
// kInUse when another descriptor holds one.
FileProblem LockAlone(int fd);

// The file from its start, read through the descriptor the run holds, so that what is read is
// the file the run writes to.
FileRead ReadFromStart(int fd, std::size_t maxBytes, std::string& content, std::string& reason);

}  // namespace pelorin::posix
