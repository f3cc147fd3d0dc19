#include "accounts/private_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace pelorin {

namespace {

bool WriteAll(int fd, std::string_view text) {
    while (!text.empty()) {
        const ssize_t written = ::write(fd, text.data(), text.size());
        if (written < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        text.remove_prefix(static_cast<std::size_t>(written));
    }
    return true;
}

}  // namespace

struct PrivateFile::Held {
    explicit Held(int fd) : fd(fd) {}
    ~Held() {
        if (fd >= 0) ::close(fd);
    }
    Held(const Held&) = delete;
    Held& operator=(const Held&) = delete;
    int fd;
};

PrivateFile::PrivateFile(std::unique_ptr<Held> held) : held(std::move(held)) {}
PrivateFile::~PrivateFile() = default;

std::unique_ptr<PrivateFile> PrivateFile::Open(const std::string& path, Opening opening,
                                               std::string& reason) {
    const int flags = O_WRONLY | O_APPEND | O_NOFOLLOW | O_CLOEXEC |
                      (opening == Opening::kCreateNew ? O_CREAT | O_EXCL : 0);
    auto held = std::make_unique<Held>(::open(path.c_str(), flags, 0600));
    if (held->fd < 0) {
        reason = std::strerror(errno);
        return nullptr;
    }
    struct stat status {};
    if (::fstat(held->fd, &status) != 0) {
        reason = std::strerror(errno);
        return nullptr;
    }
    // A file of the first run that someone else owns, or that others may read, is no longer
    // a place for passwords.
    if (!S_ISREG(status.st_mode)) {
        reason = "not a regular file";
        return nullptr;
    }
    if (status.st_uid != ::geteuid() || (status.st_mode & 077) != 0) {
        reason = "not private to this user (mode 0600, owned by the user running the program)";
        return nullptr;
    }
    return std::make_unique<PrivateFile>(std::move(held));
}

bool PrivateFile::Append(std::string_view text, std::string& reason) {
    if (!WriteAll(held->fd, text)) {
        reason = std::strerror(errno);
        return false;
    }
    return true;
}

}  // namespace pelorin
