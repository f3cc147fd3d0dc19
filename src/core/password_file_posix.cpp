/*
 * Reads a password file with one open, one fstat and a bounded read loop, and returns why it
 * refused a file. The non-blocking open keeps a FIFO or device from stalling the open. The fstat
 * checks reject anything but a regular file within the size bound before any byte is read.
 */
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "core/password_file.h"

namespace pelorin {

PasswordFileRead ReadPasswordFile(const std::string& path, std::string& content) {
    content.clear();
    const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (fd < 0) return PasswordFileRead::kCannotOpen;
    PasswordFileRead result = PasswordFileRead::kRead;
    struct stat info {};
    if (::fstat(fd, &info) != 0) {
        result = PasswordFileRead::kCannotOpen;
    } else if (!S_ISREG(info.st_mode)) {
        result = PasswordFileRead::kNotRegularFile;
    } else if (static_cast<unsigned long long>(info.st_size) > kMaxPasswordFileBytes) {
        result = PasswordFileRead::kTooLarge;
    } else {
        // One byte more than the bound tells a file that grew since fstat.
        char buffer[kMaxPasswordFileBytes + 1];
        std::size_t got = 0;
        while (got < sizeof buffer) {
            const ssize_t n = ::read(fd, buffer + got, sizeof buffer - got);
            if (n < 0 && errno == EINTR) continue;
            if (n < 0) result = PasswordFileRead::kCannotOpen;
            if (n <= 0) break;
            got += static_cast<std::size_t>(n);
        }
        // A file that grew past the bound after fstat fills the spare byte. With a bound of 1024,
        // got reaches 1025, the result is kTooLarge and content stays empty.
        if (got > kMaxPasswordFileBytes) result = PasswordFileRead::kTooLarge;
        if (result == PasswordFileRead::kRead) content.assign(buffer, got);
    }
    ::close(fd);
    return result;
}

}  // namespace pelorin
