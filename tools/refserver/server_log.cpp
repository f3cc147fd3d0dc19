/*
 * Writes the server's log lines to a main file, to an administrator's file and to standard error,
 * and reads the files' ends back for mail. ServerLog::Write stamps and cuts each entry and hands
 * it to Emit. Emit appends the entry to the main LogFile, also appends administrator lines to the
 * admin LogFile, then copies the line and any rotation notes to the StderrMirror. Each LogFile
 * counts its own bytes and rotates to NAME.1 before a line would push it past its limit. A
 * LogFile's Append and Tail do nothing until Open has succeeded.
 */
#include "server_log.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <utility>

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
    // The read starts one byte before the last maxBytes, so Tail can tell whether the first kept
    // byte starts a line. With size 10 and maxBytes 4, from is 5 and five bytes are read.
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
    // The milliseconds are always three digits, so every stamp has the same width; MailText relies
    // on this.
    std::snprintf(full, sizeof full, "%.*s.%03dZ", static_cast<int>(length), text,
                  static_cast<int>(millis));
    return full;
}

LogFile::LogFile(std::string fileName, std::size_t maxFileBytes)
    : name(std::move(fileName)), previousName(name + ".1"), maxBytes(maxFileBytes) {}

bool LogFile::Open(const DataFolder& dataFolder, std::string& error) {
    folder = &dataFolder;
    file = dataFolder.OpenForAppending(name, error);
    if (!file.Valid()) return false;
    struct stat status {};
    // The count starts from the size of a file carried over from an earlier run, so that file
    // still rotates at maxBytes. If fstat fails, the count starts at 0.
    fileBytes = ::fstat(file.Get(), &status) == 0 ? static_cast<std::size_t>(status.st_size) : 0;
    return true;
}

void LogFile::Append(std::string_view line, std::string& notes) {
    if (!file.Valid()) return;
    // A line that would take the file past maxBytes goes to a fresh file instead.
    if (fileBytes + line.size() > maxBytes) Rotate(notes);
    // Rotate leaves the file closed when it cannot reopen it; from then on, this and every later
    // Append write nothing.
    if (!file.Valid()) return;
    WriteAll(file.Get(), line);
    fileBytes += line.size();
}

void LogFile::Rotate(std::string& notes) {
    file.Reset();
    std::string error;
    // Renaming replaces any earlier NAME.1, so at most two files exist.
    if (::renameat(folder->Fd(), name.c_str(), folder->Fd(), previousName.c_str()) != 0) {
        error = std::string("cannot rotate the log: ") + std::strerror(errno);
    } else {
        file = folder->OpenForAppending(name, error);
    }
    fileBytes = 0;
    // When reopening fails, the note can only go to `notes`, which reaches standard error through
    // Emit.
    if (!file.Valid()) {
        notes += UtcTimestamp() + " - " + name + ": " + error + "\n";
        return;
    }
    const std::string note = UtcTimestamp() + " - log full (" + std::to_string(maxBytes) +
                             " bytes): the previous lines are in " + previousName + "\n";
    WriteAll(file.Get(), note);
    // The new file's byte count begins with the note itself.
    fileBytes = note.size();
    notes += note;
}

std::string LogFile::Tail(std::size_t most) const {
    if (folder == nullptr) return {};
    std::string ignored;
    bool cut = false;
    const UniqueFd current = folder->OpenForReading(name, ignored);
    std::string content = ReadEnd(current.Get(), most, cut);
    // Only when the current file was read whole and came up short is the end of NAME.1 put in
    // front, filling the remaining budget.
    if (!cut && content.size() < most && folder->Has(previousName)) {
        const UniqueFd previous = folder->OpenForReading(previousName, ignored);
        content = ReadEnd(previous.Get(), most - content.size(), cut) + content;
    }
    if (!cut) return content;
    const std::size_t lineEnd = content.find('\n');
    // A read that began mid-file loses everything up to its first newline; with no newline at all,
    // nothing is returned.
    return lineEnd == std::string::npos ? std::string() : content.substr(lineEnd + 1);
}

ServerLog::ServerLog(int mirrorFd, std::size_t maxBytes, std::size_t maxAdminBytes)
    : mirror(mirrorFd), main(kFileName, maxBytes), admin(kAdminFileName, maxAdminBytes) {}

bool ServerLog::Open(const DataFolder& dataFolder, std::string& error) {
    folder = &dataFolder;
    // An administrator's file from an earlier run goes on; none is made until it is needed.
    if (dataFolder.Has(kAdminFileName)) {
        std::string adminError;
        // An existing administrator's file that cannot be opened fails the whole Open.
        if (!admin.Open(dataFolder, adminError)) {
            error = adminError;
            return false;
        }
    }
    return main.Open(dataFolder, error);
}

void ServerLog::Write(std::string_view peer, std::string_view text, LogKind kind) {
    const std::string_view entry = CutEntry(text, kMaxEntryBytes);
    std::string line = UtcTimestamp();
    line.append(" ").append(peer).append(" ").append(entry);
    if (entry.size() < text.size()) line.append(" [cut]");
    line.append("\n");
    Emit(line, kind);
}

void ServerLog::Emit(const std::string& line, LogKind kind) {
    // The administrator's file is opened on its first line. A failure is reported once, as a
    // client line, and the open is not tried again.
    if (kind == LogKind::kAdministrator && !admin.IsOpen() && !adminFileFailed && folder) {
        std::string error;
        if (!admin.Open(*folder, error)) {
            adminFileFailed = true;
            Emit(UtcTimestamp() + " - the administrator's log cannot be written: " + error + "\n",
                 LogKind::kClient);
        }
    }
    // Notes of the log file about itself (its rotation) are log lines too; the administrator's
    // file keeps its own.
    std::string notes;
    main.Append(line, notes);
    if (kind == LogKind::kAdministrator) {
        std::string adminNotes;
        // The admin file's rotation notes stay in that file; they are not mirrored.
        admin.Append(line, adminNotes);
    }
    bool mirrored = true;
    if (!notes.empty()) mirrored = mirror.Write(notes);
    // The line counts as mirrored only if the notes and the line both went out.
    mirrored = mirror.Write(line) && mirrored;
    if (!mirrored && !mirrorStalled) {
        // The flag is set before the recursive Emit, so that call does not announce the stall
        // again.
        mirrorStalled = true;
        Emit(UtcTimestamp() + " - standard error does not take the log; its lines are dropped " +
                 "and counted until it does\n",
             LogKind::kClient);
    } else if (mirrored && mirrorStalled) {
        mirrorStalled = false;
        // TakeDropped also resets the count for the next stall.
        const std::uint64_t missed = mirror.TakeDropped();
        Emit(UtcTimestamp() + " - standard error takes the log again (" +
                 std::to_string(missed) +
                 " log lines were dropped: standard error did not take them)\n",
             LogKind::kClient);
    }
}

std::string ServerLog::MailText(std::size_t maxBytes) const {
    // The administrator's tail gets at most half of the budget and the main tail gets the rest.
    // With maxBytes 1000 and a 300-byte admin tail, the main tail gets up to 700 bytes.
    std::string earlier = admin.IsOpen() ? admin.Tail(maxBytes / 2) : std::string();
    std::string latest = main.Tail(maxBytes - earlier.size());
    // Time stamps have a fixed width, so they compare as text.
    const std::size_t stampWidth = UtcTimestamp().size();
    // When the main tail is empty, this stamp is empty and no administrator line is kept.
    const std::string firstStamp = latest.substr(0, stampWidth);
    std::string kept;
    for (std::size_t at = 0; at < earlier.size();) {
        const std::size_t end = earlier.find('\n', at);
        const std::size_t next = end == std::string::npos ? earlier.size() : end + 1;
        const std::string_view line(earlier.data() + at, next - at);
        const std::string_view stamp = line.substr(0, stampWidth);
        // Administrator lines older than the main tail are kept. Those with the same stamp are
        // kept only if the main tail does not already hold them, so no line appears twice.
        if (stamp < firstStamp ||
            (stamp == firstStamp && latest.find(line) == std::string::npos)) {
            kept.append(line);
        }
        at = next;
    }
    // Without older administrator lines, the main tail is returned without headings.
    if (kept.empty()) return latest;
    return "Earlier lines of the administrator (" + std::string(kAdminFileName) + "):\n" + kept +
           "The end of the log (" + kFileName + "):\n" + latest;
}

}  // namespace pelorin::refserver
