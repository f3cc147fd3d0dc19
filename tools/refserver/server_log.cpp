#include "server_log.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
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

// The last `maxBytes` of a file (one byte more, to tell whether they start a line).
std::string ReadEnd(int fd, std::size_t maxBytes, bool& cutAtStart) {
    struct stat status {};
    cutAtStart = false;
    if (fd < 0 || ::fstat(fd, &status) != 0) return {};
    const auto size = static_cast<std::size_t>(status.st_size);
    const std::size_t from = size > maxBytes ? size - maxBytes - 1 : 0;
    std::string content(size - from, '\0');
    std::size_t got = 0;
    while (got < content.size()) {
        const ssize_t n =
            ::pread(fd, content.data() + got, content.size() - got, static_cast<off_t>(from + got));
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        got += static_cast<std::size_t>(n);
    }
    content.resize(got);
    cutAtStart = from > 0;
    return content;
}

// `text` cut to `maxBytes` without splitting a UTF-8 character.
std::string_view CutEntry(std::string_view text, std::size_t maxBytes) {
    if (text.size() <= maxBytes) return text;
    std::size_t end = maxBytes;
    while (end > 0 && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80) --end;
    return text.substr(0, end);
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

ServerLog::ServerLog(int mirrorFd, std::size_t maxBytes)
    : mirror(mirrorFd), maxFileBytes(maxBytes) {}

bool ServerLog::Open(const DataFolder& dataFolder, std::string& error) {
    folder = &dataFolder;
    file = dataFolder.OpenForAppending(kFileName, error);
    if (!file.Valid()) return false;
    struct stat status {};
    fileBytes = ::fstat(file.Get(), &status) == 0 ? static_cast<std::size_t>(status.st_size) : 0;
    return true;
}

void ServerLog::Write(std::string_view peer, std::string_view text) {
    const std::string_view entry = CutEntry(text, kMaxEntryBytes);
    std::string line = UtcTimestamp();
    line.append(" ").append(peer).append(" ").append(entry);
    if (entry.size() < text.size()) line.append(" [cut]");
    line.append("\n");
    const bool mirrored = mirror.Write(line);
    AppendToFile(line);
    if (!mirrored && !mirrorStalled) {
        mirrorStalled = true;
        AppendToFile(UtcTimestamp() + " - standard error does not take the log; its lines are " +
                     "dropped and counted until it does\n");
    } else if (mirrored && mirrorStalled) {
        mirrorStalled = false;
        AppendToFile(UtcTimestamp() + " - standard error takes the log again\n");
    }
}

void ServerLog::AppendToFile(std::string_view line) {
    if (!file.Valid()) return;
    if (fileBytes + line.size() > maxFileBytes) Rotate();
    if (!file.Valid()) return;
    WriteAll(file.Get(), line);
    fileBytes += line.size();
}

void ServerLog::Rotate() {
    file.Reset();
    std::string error;
    if (::renameat(folder->Fd(), kFileName, folder->Fd(), kPreviousFileName) != 0) {
        error = std::string("cannot rotate the log: ") + std::strerror(errno);
    } else {
        file = folder->OpenForAppending(kFileName, error);
    }
    fileBytes = 0;
    if (!file.Valid()) {
        // Without a file the log goes on on standard error only.
        mirror.Write(UtcTimestamp() + " - " + error + "\n");
        return;
    }
    const std::string note = UtcTimestamp() + " - log full (" + std::to_string(maxFileBytes) +
                             " bytes): the previous lines are in " + kPreviousFileName + "\n";
    WriteAll(file.Get(), note);
    fileBytes = note.size();
}

std::string ServerLog::Tail(std::size_t maxBytes) const {
    if (folder == nullptr) return {};
    std::string ignored;
    bool cut = false;
    const UniqueFd current = folder->OpenForReading(kFileName, ignored);
    std::string content = ReadEnd(current.Get(), maxBytes, cut);
    if (!cut && content.size() < maxBytes && folder->Has(kPreviousFileName)) {
        const UniqueFd previous = folder->OpenForReading(kPreviousFileName, ignored);
        content = ReadEnd(previous.Get(), maxBytes - content.size(), cut) + content;
    }
    if (!cut) return content;
    const std::size_t lineEnd = content.find('\n');
    return lineEnd == std::string::npos ? std::string() : content.substr(lineEnd + 1);
}

}  // namespace pelorin::refserver
