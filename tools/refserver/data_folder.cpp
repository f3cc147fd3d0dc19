/*
 * Opens and checks the server's private folders and the files in them, always relative to a held
 * folder descriptor. Open and SubFolder create the folder when asked. They then go through
 * OpenFolder, which refuses a final symbolic link, and CheckedFolder, which fstats the opened
 * descriptor and applies FolderRefusal. Files go through OpenFile, which opens without following
 * links and then applies FileRefusal to the opened file. The checks therefore judge the object
 * actually opened, not a name that could change afterwards. Failures come back as nullopt or an
 * invalid descriptor, with a readable sentence in `error`.
 */
#include "data_folder.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <system_error>

namespace pelorin::refserver {
namespace {

// Only the owner may look inside: the folder holds password hashes and the log.
constexpr mode_t kPrivateFolderMode = 0700;
// Creation mode passed to openat; it only matters when the flags include O_CREAT, as for
// appending.
constexpr mode_t kPrivateFileMode = 0600;

// errno is saved before any string is built. ELOOP is what O_NOFOLLOW gives for a final link, so
// it is reported as a link.
std::string Reason(const std::string& what, const std::filesystem::path& path) {
    const int saved = errno;
    if (saved == ELOOP) return what + " " + path.string() + ": it is a symbolic link";
    return what + " " + path.string() + ": " + std::strerror(saved);
}

// Why a folder may not be trusted, or an empty text when it may.
std::string FolderRefusal(const struct stat& status, const std::filesystem::path& path) {
    // The checks run in order: kind, then owner, then write bits. The first failure wins, and an
    // empty text means accepted.
    if (!S_ISDIR(status.st_mode)) return path.string() + " is not a folder";
    if (status.st_uid != ::geteuid()) {
        return path.string() + " belongs to user id " + std::to_string(status.st_uid) +
               ", not to the user running the server (" + std::to_string(::geteuid()) +
               "); remove it or give it to that user";
    }
    // Only write bits refuse. Mode 0755 passes, while 0770 or 0702 is refused.
    if ((status.st_mode & (S_IWGRP | S_IWOTH)) != 0) {
        return path.string() + " can be written by group or others; allow only its owner " +
               "(chmod 700)";
    }
    return {};
}

// Checks kind, owner and link count, but not the mode bits of an existing file.
std::string FileRefusal(const struct stat& status, const std::filesystem::path& path) {
    if (!S_ISREG(status.st_mode)) return path.string() + " is not a regular file";
    if (status.st_uid != ::geteuid()) {
        return path.string() + " belongs to user id " + std::to_string(status.st_uid) +
               ", not to the user running the server";
    }
    // A count above 1 means the same file is reachable under another name, perhaps outside the
    // folder.
    if (status.st_nlink != 1) return path.string() + " has other names (hard links)";
    return {};
}

// Opens a folder by `at`-relative name (or absolute path) without following a final link;
// on failure `error` says why.
UniqueFd OpenFolder(int at, const char* name, const std::filesystem::path& path,
                    std::string& error) {
    // O_NOFOLLOW refuses a final link; O_DIRECTORY refuses anything that is not a folder.
    UniqueFd folder(::openat(at, name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    if (folder.Valid()) return folder;
    struct stat status {};
    // On ENOTDIR, a stat that does not follow links tells a link from another non-folder, so the
    // message can say which. Every other failure reports errno.
    if (errno == ENOTDIR && ::fstatat(at, name, &status, AT_SYMLINK_NOFOLLOW) == 0) {
        error =
            path.string() + (S_ISLNK(status.st_mode) ? " is a symbolic link; name the folder itself"
                                                     : " is not a folder");
    } else {
        error = Reason("cannot open the folder", path);
    }
    // Here `folder` is invalid; the caller sees the failure through Valid().
    return folder;
}

// `folder` when it may be used; otherwise an invalid descriptor and the reason in `error`.
UniqueFd CheckedFolder(UniqueFd folder, const std::filesystem::path& path, std::string& error) {
    struct stat status {};
    // An invalid descriptor passes through untouched, with OpenFolder's error already in `error`.
    if (!folder.Valid()) return folder;
    // fstat on the descriptor checks the folder that was opened, whatever happens to its name
    // later.
    if (::fstat(folder.Get(), &status) != 0) {
        error = Reason("cannot examine", path);
        return {};
    }
    // `error` is assigned in both cases, so it is left empty when the folder is accepted.
    if (error = FolderRefusal(status, path); !error.empty()) return {};
    return folder;
}

}  // namespace

// Private, so a DataFolder exists only after Open or SubFolder has passed the checks.
DataFolder::DataFolder(std::filesystem::path folderPath, UniqueFd folderFd)
    : path(std::move(folderPath)), fd(std::move(folderFd)) {}

// lstat does not follow links, so a dangling link still counts as existing.
bool DataFolder::PathExists(const std::filesystem::path& path) {
    struct stat status {};
    return ::lstat(path.c_str(), &status) == 0;
}

std::optional<DataFolder> DataFolder::Open(const std::filesystem::path& given, bool create,
                                           std::string& error) {
    // "data/" names the folder "data".
    const std::filesystem::path path = given.has_filename() ? given : given.parent_path();
    bool made = false;
    // An existing path is neither created nor changed here; the checks below judge it as it is.
    if (create && !PathExists(path)) {
        std::error_code failed;
        const auto parent = path.parent_path();
        // Missing parents are created by the library; only the last folder is made here with 0700.
        if (!parent.empty()) std::filesystem::create_directories(parent, failed);
        if (failed) {
            error = "cannot create " + parent.string() + ": " + failed.message();
            return std::nullopt;
        }
        // EEXIST is no error here: whoever made it first, the checks below decide.
        made = ::mkdir(path.c_str(), kPrivateFolderMode) == 0;
        if (!made && errno != EEXIST) {
            error = Reason("cannot create", path);
            return std::nullopt;
        }
    }
    UniqueFd folder = CheckedFolder(OpenFolder(AT_FDCWD, path.c_str(), path, error), path, error);
    if (!folder.Valid()) return std::nullopt;
    // The umask may have taken more than group and others' bits; the owner needs them all.
    if (made) ::fchmod(folder.Get(), kPrivateFolderMode);
    return DataFolder(path, std::move(folder));
}

std::optional<DataFolder> DataFolder::SubFolder(std::string_view name, std::string& error) const {
    const std::string entry(name);
    const auto subPath = PathOf(name);
    // An existing entry (EEXIST) is not an error; it is then opened and checked like a new one.
    if (::mkdirat(fd.Get(), entry.c_str(), kPrivateFolderMode) != 0 && errno != EEXIST) {
        error = Reason("cannot create", subPath);
        return std::nullopt;
    }
    UniqueFd folder =
        CheckedFolder(OpenFolder(fd.Get(), entry.c_str(), subPath, error), subPath, error);
    if (!folder.Valid()) return std::nullopt;
    return DataFolder(subPath, std::move(folder));
}

bool DataFolder::Has(std::string_view name) const {
    struct stat status {};
    // No link is followed, so a dangling link still counts as present.
    return ::fstatat(fd.Get(), std::string(name).c_str(), &status, AT_SYMLINK_NOFOLLOW) == 0;
}

UniqueFd DataFolder::OpenFile(std::string_view name, int flags, std::string& error) const {
    // O_NONBLOCK: a FIFO under the name must not hang the open.
    UniqueFd file(::openat(fd.Get(), std::string(name).c_str(),
                           flags | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC, kPrivateFileMode));
    // fstat on the opened descriptor, so FileRefusal judges the file actually opened.
    struct stat status {};
    if (!file.Valid() || ::fstat(file.Get(), &status) != 0) {
        error = Reason("cannot open", PathOf(name));
        return {};
    }
    // On refusal the opened descriptor is not returned, and `error` says why.
    if (error = FileRefusal(status, PathOf(name)); !error.empty()) return {};
    return file;
}

UniqueFd DataFolder::OpenForReading(std::string_view name, std::string& error) const {
    return OpenFile(name, O_RDONLY, error);
}

UniqueFd DataFolder::OpenForAppending(std::string_view name, std::string& error) const {
    return OpenFile(name, O_WRONLY | O_CREAT | O_APPEND, error);
}

// Looks without following links. A missing name (ENOENT) is already free.
bool DataFolder::RemoveStaleFile(std::string_view name, std::string& error) const {
    const std::string entry(name);
    struct stat status {};
    if (::fstatat(fd.Get(), entry.c_str(), &status, AT_SYMLINK_NOFOLLOW) != 0) {
        if (errno == ENOENT) return true;
        error = Reason("cannot examine", PathOf(name));
        return false;
    }
    // Links, folders and files of other users are left alone and refused.
    if (!S_ISREG(status.st_mode) || status.st_uid != ::geteuid()) {
        error = "a leftover " + PathOf(name).string() +
                " is in the way and is not a regular file of ours; remove it by hand";
        return false;
    }
    // ENOENT from unlinkat means the entry vanished meanwhile, which leaves the name free all the
    // same.
    if (::unlinkat(fd.Get(), entry.c_str(), 0) != 0 && errno != ENOENT) {
        error = Reason("cannot remove the leftover", PathOf(name));
        return false;
    }
    return true;
}

}  // namespace pelorin::refserver
