#pragma once

#include <cstdint>
#include <string_view>

#include "unique_fd.h"

namespace pelorin::refserver {

// Copies log lines to a stream (standard error) without ever blocking the server: a pipe that
// nobody reads, or a terminal stopped with Ctrl+S, must not stop the one thread that serves
// every client. A line the stream cannot take at once is dropped and counted; once it takes
// lines again, the log's note says how many were lost. A pipe or terminal is opened again as a
// description of our own in non-blocking mode, so that the shared one (the shell's) keeps
// its mode; a socket is written with MSG_DONTWAIT; a regular file cannot stall.
class StderrMirror {
public:
    explicit StderrMirror(int fd);
    StderrMirror(const StderrMirror&) = delete;
    StderrMirror& operator=(const StderrMirror&) = delete;

    // True when the whole line went out.
    bool Write(std::string_view line);
    // Lines dropped since the count was last taken.
    std::uint64_t Dropped() const { return dropped; }
    std::uint64_t TakeDropped();

private:
    enum class Kind { kNone, kFile, kSocket, kOwnNonBlocking, kPolled };

    bool WriteOnce(std::string_view bytes);

    Kind kind = Kind::kNone;
    int fd = -1;
    UniqueFd own;
    std::uint64_t dropped = 0;
};

}  // namespace pelorin::refserver
