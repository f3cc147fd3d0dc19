#include "atomic_file.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "unique_fd.h"

namespace pelorin::refserver {
namespace {

std::string Reason(const std::string& what, const std::filesystem::path& path) {
    return what + " " + path.string() + ": " + std::strerror(errno);
}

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

}  // namespace

bool WriteFileAtomically(const std::filesystem::path& path, std::string_view content,
                         std::string& error) {
    std::filesystem::path temporary = path;
    temporary += ".tmp";
    std::filesystem::path folder = path.parent_path();
    if (folder.empty()) folder = ".";

    UniqueFd file(::open(temporary.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600));
    if (!file.Valid()) {
        error = Reason("cannot create", temporary);
        return false;
    }
    if (!WriteAll(file.Get(), content) || ::fsync(file.Get()) != 0) {
        error = Reason("cannot write", temporary);
        ::unlink(temporary.c_str());
        return false;
    }
    // close() can report a late write error on some file systems.
    if (::close(file.Release()) != 0) {
        error = Reason("cannot close", temporary);
        ::unlink(temporary.c_str());
        return false;
    }

    if (::rename(temporary.c_str(), path.c_str()) != 0) {
        error = Reason("cannot rename over", path);
        ::unlink(temporary.c_str());
        return false;
    }
    UniqueFd directory(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (!directory.Valid() || ::fsync(directory.Get()) != 0) {
        error = Reason("cannot sync folder", folder);
        return false;
    }
    return true;
}

bool ReadWholeFile(const std::filesystem::path& path, std::string& content, std::string& error) {
    UniqueFd file(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
    if (!file.Valid()) {
        error = Reason("cannot open", path);
        return false;
    }
    content.clear();
    char buffer[65536];
    for (;;) {
        const ssize_t n = ::read(file.Get(), buffer, sizeof buffer);
        if (n < 0) {
            if (errno == EINTR) continue;
            error = Reason("cannot read", path);
            return false;
        }
        if (n == 0) return true;
        content.append(buffer, static_cast<std::size_t>(n));
    }
}

}  // namespace pelorin::refserver
