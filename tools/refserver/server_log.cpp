#include "server_log.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <chrono>
#include <cstring>
#include <ctime>

namespace pelorin::refserver {
namespace {

void WriteAll(int fd, std::string_view text) {
    while (!text.empty()) {
        const ssize_t n = ::write(fd, text.data(), text.size());
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return;  // a log that cannot be written must not stop the server
        text.remove_prefix(static_cast<std::size_t>(n));
    }
}

}  // namespace

std::string UtcTimestamp() {
    const auto now = std::chrono::system_clock::now();
    const std::time_t seconds = std::chrono::system_clock::to_time_t(now);
    const auto millis =
        std::chrono::duration_cast<std::chrono::milliseconds>(now.time_since_epoch()).count() %
        1000;
    std::tm utc{};
    gmtime_r(&seconds, &utc);
    char text[40];
    const std::size_t length = std::strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%S", &utc);
    char full[64];
    std::snprintf(full, sizeof full, "%.*s.%03dZ", static_cast<int>(length), text,
                  static_cast<int>(millis));
    return full;
}

bool ServerLog::Open(const std::filesystem::path& folder, std::string& error) {
    filePath = folder / kFileName;
    file = UniqueFd(::open(filePath.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0600));
    if (!file.Valid()) {
        error = "cannot open " + filePath.string() + ": " + std::strerror(errno);
        return false;
    }
    return true;
}

void ServerLog::Write(std::string_view peer, std::string_view text) {
    std::string line = UtcTimestamp();
    line.append(" ").append(peer).append(" ").append(text).append("\n");
    WriteAll(STDERR_FILENO, line);
    if (file.Valid()) WriteAll(file.Get(), line);
}

std::string ServerLog::Tail(std::size_t maxBytes) const {
    UniqueFd in(::open(filePath.c_str(), O_RDONLY | O_CLOEXEC));
    struct stat status {};
    if (!in.Valid() || ::fstat(in.Get(), &status) != 0) return {};
    const auto size = static_cast<std::size_t>(status.st_size);
    // One byte before the window tells whether the window starts on a line start.
    const std::size_t from = size > maxBytes ? size - maxBytes - 1 : 0;
    std::string content(size - from, '\0');
    std::size_t got = 0;
    while (got < content.size()) {
        const ssize_t n = ::pread(in.Get(), content.data() + got, content.size() - got,
                                  static_cast<off_t>(from + got));
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        got += static_cast<std::size_t>(n);
    }
    content.resize(got);
    if (from == 0) return content;
    const std::size_t lineEnd = content.find('\n');
    return lineEnd == std::string::npos ? std::string() : content.substr(lineEnd + 1);
}

}  // namespace pelorin::refserver
