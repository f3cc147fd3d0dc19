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

// Whose line it is: the administrator's actions (and the server's own start, restart and stop)
// go into a file of their own as well, so that no flood of other clients can push them out.
enum class LogKind { kClient, kAdministrator };

// One log file of the data folder with its one rotation: at `maxBytes` the file becomes
// NAME.1 (replacing the one before) and a new file starts.
class LogFile {
public:
    LogFile(std::string name, std::size_t maxBytes);

    // Opens (or creates) the file in `folder`, which outlives it.
    bool Open(const DataFolder& folder, std::string& error);
    bool IsOpen() const { return file.Valid(); }
    // Appends a whole line. The file's own lines (that it rotated, or why it could not open
    // again after a rotation) are added to `notes`, for standard error.
    void Append(std::string_view line, std::string& notes);
    // The end of the file (the previous file's end first when the current one is short), at
    // most `maxBytes`, starting at a line start.
    std::string Tail(std::size_t maxBytes) const;
    const std::string& Name() const { return name; }

private:
    void Rotate(std::string& notes);

    std::string name;
    std::string previousName;
    std::size_t maxBytes;
    const DataFolder* folder = nullptr;
    UniqueFd file;
    std::size_t fileBytes = 0;
};

// The server's log: each entry is one line "<UTC time> <peer> <text>" appended to a file in
// the data folder and copied to standard error without blocking; standard error gets exactly
// the file's lines (the notes about itself included), less the ones it could not take, which
// a note counts. Callers never pass a password.
class ServerLog {
public:
    static constexpr char kFileName[] = "refserver.log";
    static constexpr char kPreviousFileName[] = "refserver.log.1";
    static constexpr char kAdminFileName[] = "refserver-admin.log";
    // The disk the log may take is bounded: at this size the file becomes refserver.log.1
    // (replacing the one before) and a new file starts, so the log never takes more than
    // twice this.
    static constexpr std::size_t kMaxFileBytes = 4 * 1024 * 1024;
    // The administrator's lines: a console writes a few hundred bytes a command, so this keeps
    // thousands of commands.
    static constexpr std::size_t kMaxAdminFileBytes = 1024 * 1024;
    // One entry is at most this long; a longer text (a client's value) is cut.
    static constexpr std::size_t kMaxEntryBytes = 1024;

    // Copies to `mirrorFd` (standard error); tests pass smaller file sizes.
    explicit ServerLog(int mirrorFd = STDERR_FILENO, std::size_t maxFileBytes = kMaxFileBytes,
                       std::size_t maxAdminFileBytes = kMaxAdminFileBytes);

    // Opens (or creates) the log file in `folder`, which outlives the log; false with a
    // reason when it cannot. The administrator's file is made with his first line.
    bool Open(const DataFolder& folder, std::string& error);

    // `peer` is "-" for the server's own entries.
    void Write(std::string_view peer, std::string_view text, LogKind kind = LogKind::kClient);

    // What VLOG mails, at most about `maxBytes`: the end of the log, preceded by the
    // administrator's lines that are older than that end (a flood may have rotated them out
    // of the log).
    std::string MailText(std::size_t maxBytes) const;
    // The end of the log, at most `maxBytes`, starting at a line start.
    std::string Tail(std::size_t maxBytes) const { return main.Tail(maxBytes); }

    // Lines standard error has not taken since it last took one.
    std::uint64_t MirrorDropped() const { return mirror.Dropped(); }

private:
    void Emit(const std::string& line, LogKind kind);

    StderrMirror mirror;
    LogFile main;
    LogFile admin;
    const DataFolder* folder = nullptr;
    bool mirrorStalled = false;
    bool adminFileFailed = false;
};

// "2024-05-01T09:30:00.123Z": the time stamp of log lines.
std::string UtcTimestamp();

}  // namespace pelorin::refserver
