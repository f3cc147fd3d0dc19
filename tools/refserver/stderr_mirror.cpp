#include "stderr_mirror.h"

#include <fcntl.h>
#include <limits.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>

#include <cerrno>
#include <string>
#include <utility>

namespace pelorin::refserver {
namespace {

// A pipe takes a write of up to PIPE_BUF bytes whole or not at all: longer lines are cut, so
// that a partial write can never glue half a line to the next one.
constexpr std::size_t kMaxMirroredLine = PIPE_BUF;

}  // namespace

StderrMirror::StderrMirror(int streamFd) : fd(streamFd) {
    struct stat status {};
    if (::fstat(fd, &status) != 0) return;  // closed: nothing to mirror to
    if (S_ISREG(status.st_mode) || S_ISBLK(status.st_mode)) {
        kind = Kind::kFile;
    } else if (S_ISSOCK(status.st_mode)) {
        kind = Kind::kSocket;
    } else {
        const std::string self = "/proc/self/fd/" + std::to_string(fd);
        own.Reset(::open(self.c_str(), O_WRONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
        kind = own.Valid() ? Kind::kOwnNonBlocking : Kind::kPolled;
    }
}

bool StderrMirror::WriteOnce(std::string_view bytes) {
    for (;;) {
        ssize_t n = -1;
        switch (kind) {
            case Kind::kNone:
                return false;
            case Kind::kFile:
                n = ::write(fd, bytes.data(), bytes.size());
                break;
            case Kind::kSocket:
                n = ::send(fd, bytes.data(), bytes.size(), MSG_DONTWAIT | MSG_NOSIGNAL);
                break;
            case Kind::kOwnNonBlocking:
                n = ::write(own.Get(), bytes.data(), bytes.size());
                break;
            case Kind::kPolled: {
                // No description of our own: write only what poll says fits.
                pollfd ready{fd, POLLOUT, 0};
                if (::poll(&ready, 1, 0) != 1 || (ready.revents & POLLOUT) == 0) return false;
                n = ::write(fd, bytes.data(), bytes.size());
                break;
            }
        }
        if (n < 0 && errno == EINTR) continue;
        return n == static_cast<ssize_t>(bytes.size());
    }
}

bool StderrMirror::Write(std::string_view line) {
    std::string cut;
    if (line.size() > kMaxMirroredLine) {
        cut = std::string(line.substr(0, kMaxMirroredLine - 5)) + "...\n";
        line = cut;
    }
    if (WriteOnce(line)) return true;
    ++dropped;
    return false;
}

std::uint64_t StderrMirror::TakeDropped() {
    return std::exchange(dropped, 0);
}

}  // namespace pelorin::refserver
