#pragma once

#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "data_folder.h"
#include "stderr_mirror.h"
#include "unique_fd.h"

namespace pelorin::refserver {

// The server's log: each entry is one line "<UTC time> <peer> <text>" appended to a file in
// the data folder and copied to standard error without blocking. Callers never pass a password.
class ServerLog {
public:
    static constexpr char kFileName[] = "refserver.log";
    static constexpr char kPreviousFileName[] = "refserver.log.1";
    // The disk the log may take is bounded: at this size the file becomes refserver.log.1
    // (replacing the one before) and a new file starts, so the log never takes more than
    // twice this.
    static constexpr std::size_t kMaxFileBytes = 4 * 1024 * 1024;
    // One entry is at most this long; a longer text (a client's value) is cut.
    static constexpr std::size_t kMaxEntryBytes = 1024;

    // Copies to `mirrorFd` (standard error); tests pass a smaller `maxFileBytes`.
    explicit ServerLog(int mirrorFd = STDERR_FILENO, std::size_t maxFileBytes = kMaxFileBytes);

    // Opens (or creates) the log file in `folder`, which outlives the log; false with a
    // reason when it cannot.
    bool Open(const DataFolder& folder, std::string& error);

    // `peer` is "-" for the server's own entries.
    void Write(std::string_view peer, std::string_view text);

    // The end of the log (the previous file's end first when the current one is short), at
    // most `maxBytes`, starting at a line start.
    std::string Tail(std::size_t maxBytes) const;

    // Lines standard error has not taken since it last took one.
    std::uint64_t MirrorDropped() const { return mirror.Dropped(); }

private:
    void AppendToFile(std::string_view line);
    void Rotate();

    StderrMirror mirror;
    std::size_t maxFileBytes;
    const DataFolder* folder = nullptr;
    UniqueFd file;
    std::size_t fileBytes = 0;
    bool mirrorStalled = false;
};

// "2024-05-01T09:30:00.123Z": the time stamp of log lines.
std::string UtcTimestamp();

}  // namespace pelorin::refserver
