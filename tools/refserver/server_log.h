#pragma once

#include <cstddef>
#include <filesystem>
#include <string>
#include <string_view>

#include "unique_fd.h"

namespace pelorin::refserver {

// The server's log: each entry is one line "<UTC time> <peer> <text>" written to standard
// error and appended to a file in the data folder. Callers never pass a password.
class ServerLog {
public:
    static constexpr char kFileName[] = "refserver.log";

    // Opens (or creates) the log file in `folder`; false with a reason when it cannot.
    bool Open(const std::filesystem::path& folder, std::string& error);

    // `peer` is "-" for the server's own entries.
    void Write(std::string_view peer, std::string_view text);

    // The end of the log file, at most `maxBytes`, starting at a line start.
    std::string Tail(std::size_t maxBytes) const;

private:
    std::filesystem::path filePath;
    UniqueFd file;
};

// "2024-05-01T09:30:00.123Z": the time stamp of log lines.
std::string UtcTimestamp();

}  // namespace pelorin::refserver
