/*
 * Thin POSIX helpers over a raw descriptor: an owner that closes it, a write loop, a lock taken
 * without waiting, and a read from offset zero. Each one retries on EINTR. The lock and the read
 * report failure through FileProblem or FileRead with the strerror text, while WriteAll leaves
 * errno for its caller to word.
 */
#include "accounts/descriptor_io_posix.h"

#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace pelorin::posix {

Descriptor::~Descriptor() {
    // A descriptor of -1 from a failed open is held too, and is skipped here.
    if (fd >= 0) ::close(fd);
}

bool WriteAll(int fd, std::string_view text) {
    while (!text.empty()) {
        const ssize_t written = ::write(fd, text.data(), text.size());
        if (written < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        // A short write removes only what went out, and the loop sends the rest.
        text.remove_prefix(static_cast<std::size_t>(written));
    }
    return true;
}

FileProblem LockAlone(int fd) {
    // flock, not fcntl: its lock belongs to the open file, so that two runs in one process
    // (the console's window opened twice) exclude each other too.
    while (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        if (errno == EINTR) continue;
        if (errno == EWOULDBLOCK) return {FileRefusal::kInUse, {}};
        return {FileRefusal::kSystem, std::strerror(errno)};
    }
    return {};
}

FileRead ReadFromStart(int fd, std::size_t maxBytes, std::string& content, std::string& reason) {
    content.clear();
    char piece[64 * 1024];
    off_t at = 0;
    for (;;) {
        // pread takes the offset itself, so the descriptor's own position, which appends use, is
        // never moved.
        const ssize_t count = ::pread(fd, piece, sizeof piece, at);
        if (count < 0) {
            if (errno == EINTR) continue;
            reason = std::strerror(errno);
            return FileRead::kFailed;
        }
        if (count == 0) return FileRead::kRead;
        content.append(piece, static_cast<std::size_t>(count));
        at += count;
        if (content.size() > maxBytes) {
            content.clear();
            return FileRead::kTooLarge;
        }
    }
}

}  // namespace pelorin::posix
