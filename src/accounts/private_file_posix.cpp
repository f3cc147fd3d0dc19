#include "accounts/private_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "accounts/descriptor_io_posix.h"

namespace pelorin {

namespace {

// What keeps an open file from being private to this user.
FileProblem PrivacyOf(const struct stat& status) {
    if (!S_ISREG(status.st_mode)) return {FileRefusal::kNotRegular, {}};
    if (status.st_uid != ::geteuid()) return {FileRefusal::kOtherOwner, {}};
    if ((status.st_mode & 077) != 0) {
        char mode[8];
        std::snprintf(mode, sizeof mode, "%04o", static_cast<unsigned>(status.st_mode & 07777));
        return {FileRefusal::kOpenMode, mode};
    }
    return {};
}

}  // namespace

struct PrivateFile::Held {
    explicit Held(int fd) : descriptor(fd) {}
    posix::Descriptor descriptor;
};

PrivateFile::PrivateFile(std::unique_ptr<Held> held) : held(std::move(held)) {}
PrivateFile::~PrivateFile() = default;

std::unique_ptr<PrivateFile> PrivateFile::Open(const std::string& path, Opening opening,
                                               FileProblem& problem) {
    // Read as well as written: the passwords of the first run are read through the descriptor
    // that was checked, never through the name again. O_NONBLOCK: a FIFO is refused, not
    // waited on.
    const int flags = O_RDWR | O_APPEND | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK |
                      (opening == Opening::kCreateNew ? O_CREAT | O_EXCL : 0);
    auto held = std::make_unique<Held>(::open(path.c_str(), flags, 0600));
    const int fd = held->descriptor.Get();
    if (fd < 0) {
        // O_NOFOLLOW refuses a link with ELOOP, which the system words as a loop.
        problem = errno == ELOOP ? FileProblem{FileRefusal::kLink, {}}
                                 : FileProblem{FileRefusal::kSystem, std::strerror(errno)};
        return nullptr;
    }
    struct stat status {};
    if (::fstat(fd, &status) != 0) {
        problem = {FileRefusal::kSystem, std::strerror(errno)};
        return nullptr;
    }
    // A file of the first run that someone else owns, or that others may read, is no longer a
    // place for passwords.
    problem = PrivacyOf(status);
    if (problem.refusal != FileRefusal::kNone) return nullptr;
    problem = posix::LockAlone(fd);
    if (problem.refusal != FileRefusal::kNone) return nullptr;
    return std::make_unique<PrivateFile>(std::move(held));
}

FileRead PrivateFile::ReadAll(std::size_t maxBytes, std::string& content, std::string& reason) {
    return posix::ReadFromStart(held->descriptor.Get(), maxBytes, content, reason);
}

bool PrivateFile::Append(std::string_view text, std::string& reason) {
    const int fd = held->descriptor.Get();
    if (!posix::WriteAll(fd, text) || ::fdatasync(fd) != 0) {
        reason = std::strerror(errno);
        return false;
    }
    return true;
}

}  // namespace pelorin
