/*
 * Writes and reads whole files of the server's private folders. WriteFileAtomically builds the
 * replacement in NAME.tmp beside the target, working through the DataFolder's descriptor. It syncs
 * that file, renames it over the target, then syncs the folder through the given FolderSync. Any
 * failure before the rename unlinks the temporary file and returns kNotWritten; a failed folder
 * sync after the rename returns kUnconfirmed. The two ReadWholeFile overloads open either by plain
 * path or through the folder's checked opener, and both read with ReadAll.
 */
#include "atomic_file.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "unique_fd.h"

namespace pelorin::refserver {
namespace {

// Reads errno when it is called, so it has to be called straight after the failing system call.
std::string Reason(const std::string& what, const std::filesystem::path& path) {
    return what + " " + path.string() + ": " + std::strerror(errno);
}

// write may take fewer bytes than asked, so the loop goes on until all are out. For example,
// 100000 bytes may go as 65536 and then 34464. EINTR is retried; any other error returns false and
// leaves errno for Reason.
bool WriteAll(int fd, std::string_view content) {
    while (!content.empty()) {
        const ssize_t n = ::write(fd, content.data(), content.size());
        if (n < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        content.remove_prefix(static_cast<std::size_t>(n));
    }
    return true;
}

// Clears `content` first, then appends 64 KiB reads until read returns 0 at end of file. On
// failure `content` holds whatever was read so far.
bool ReadAll(int fd, std::string& content) {
    content.clear();
    char buffer[65536];
    for (;;) {
        const ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        if (n == 0) return true;
        content.append(buffer, static_cast<std::size_t>(n));
    }
}

}  // namespace

bool SyncFolderToDisk(int folderFd) {
    return ::fsync(folderFd) == 0;
}

WriteOutcome WriteFileAtomically(const DataFolder& folder, std::string_view name,
                                 std::string_view content, std::string& error,
                                 const FolderSync& syncFolder) {
    const std::string target(name);
    const std::string temporary = target + ".tmp";
    const auto temporaryPath = folder.PathOf(temporary);
    // A crash can leave the temporary file behind; it is ours to remove, nothing else is.
    if (!folder.RemoveStaleFile(temporary, error)) return WriteOutcome::kNotWritten;

    // O_EXCL and O_NOFOLLOW make the open fail, rather than write through, if anything took the
    // name after RemoveStaleFile freed it.
    UniqueFd file(::openat(folder.Fd(), temporary.c_str(),
                           O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600));
    if (!file.Valid()) {
        error = Reason("cannot create", temporaryPath);
        return WriteOutcome::kNotWritten;
    }
    // Records the reason before unlinkat runs, so the error reported is that of the failed step.
    const auto discard = [&](const std::string& what) {
        error = Reason(what, temporaryPath);
        ::unlinkat(folder.Fd(), temporary.c_str(), 0);
        return WriteOutcome::kNotWritten;
    };
    // The data is synced before the rename, so the name never points at content that is not yet on
    // disk.
    if (!WriteAll(file.Get(), content) || ::fsync(file.Get()) != 0) return discard("cannot write");
    // close() can report a late write error on some file systems.
    if (::close(file.Release()) != 0) return discard("cannot close");
    // Both names are in the same folder, so the rename replaces the target in one step; readers
    // see the old file or the new one.
    if (::renameat(folder.Fd(), temporary.c_str(), folder.Fd(), target.c_str()) != 0) {
        error = Reason("cannot rename " + temporaryPath.string() + " over", folder.PathOf(name));
        ::unlinkat(folder.Fd(), temporary.c_str(), 0);
        return WriteOutcome::kNotWritten;
    }
    // From here on the new content is what the folder holds.
    if (!syncFolder(folder.Fd())) {
        error = Reason("cannot sync the folder", folder.Path()) +
                " (the new content is in place but may not survive a crash)";
        // The rename has happened, so no unlink here: the new content stays and the caller is told
        // it may not be durable.
        return WriteOutcome::kUnconfirmed;
    }
    return WriteOutcome::kWritten;
}

bool ReadWholeFile(const std::filesystem::path& path, std::string& content, std::string& error) {
    UniqueFd file(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
    if (!file.Valid()) {
        error = Reason("cannot open", path);
        return false;
    }
    if (!ReadAll(file.Get(), content)) {
        error = Reason("cannot read", path);
        return false;
    }
    return true;
}

bool ReadWholeFile(const DataFolder& folder, std::string_view name, std::string& content,
                   std::string& error) {
    // OpenForReading fills `error` itself when it refuses or fails.
    const UniqueFd file = folder.OpenForReading(name, error);
    if (!file.Valid()) return false;
    if (!ReadAll(file.Get(), content)) {
        error = Reason("cannot read", folder.PathOf(name));
        return false;
    }
    return true;
}

}  // namespace pelorin::refserver
