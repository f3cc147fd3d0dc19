/*
 * POSIX side of LockedFile: Open makes or opens the result file, checks through the descriptor
 * that it is a regular file, then takes a flock without waiting. The Held descriptor, owned by the
 * LockedFile, keeps the lock until it closes. ReadAll and Append pass that descriptor to the
 * shared posix helpers.
 */
#include "accounts/locked_file.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <cerrno>
#include <cstring>

#include "accounts/descriptor_io_posix.h"

namespace pelorin {

struct LockedFile::Held {
    explicit Held(int fd) : descriptor(fd) {}
    posix::Descriptor descriptor;
};

LockedFile::LockedFile(std::unique_ptr<Held> held) : held(std::move(held)) {}
LockedFile::~LockedFile() = default;

std::unique_ptr<LockedFile> LockedFile::Open(const std::string& path, FileProblem& problem) {
    // O_NONBLOCK: a FIFO given as the result file is refused below instead of waiting for a
    // writer.
    auto held = std::make_unique<Held>(
        ::open(path.c_str(), O_RDWR | O_APPEND | O_CREAT | O_CLOEXEC | O_NONBLOCK, 0666));
    // Held owns the descriptor before any check, so every early return below closes it.
    const int fd = held->descriptor.Get();
    if (fd < 0) {
        problem = {FileRefusal::kSystem, std::strerror(errno)};
        return nullptr;
    }
    struct stat status {};
    if (::fstat(fd, &status) != 0) {
        problem = {FileRefusal::kSystem, std::strerror(errno)};
        return nullptr;
    }
    // The type is checked on the open descriptor, not the path, so the file checked is the one
    // written.
    if (!S_ISREG(status.st_mode)) {
        problem = {FileRefusal::kNotRegular, {}};
        return nullptr;
    }
    problem = posix::LockAlone(fd);
    if (problem.refusal != FileRefusal::kNone) return nullptr;
    return std::make_unique<LockedFile>(std::move(held));
}

FileRead LockedFile::ReadAll(std::size_t maxBytes, std::string& content, std::string& reason) {
    return posix::ReadFromStart(held->descriptor.Get(), maxBytes, content, reason);
}

bool LockedFile::Append(std::string_view text, std::string& reason) {
    if (posix::WriteAll(held->descriptor.Get(), text)) return true;
    reason = std::strerror(errno);
    return false;
}

}  // namespace pelorin
