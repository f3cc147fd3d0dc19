/*
 * Implements the durable file on POSIX with a file descriptor. Writes go through pwrite at
 * explicit offsets, and each write and truncation is pushed to the disk with fdatasync before
 * success is reported.
 */
#include "history/durable_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace pelorin {
namespace {

class PosixDurableFile final : public DurableFile {
public:
    explicit PosixDurableFile(int fd) : fd(fd) {}
    // The destructor closes the descriptor, which is why copying is deleted: two copies would
    // close it twice.
    ~PosixDurableFile() override { ::close(fd); }
    PosixDurableFile(const PosixDurableFile&) = delete;
    PosixDurableFile& operator=(const PosixDurableFile&) = delete;

    std::uint64_t Size() const override {
        struct stat info {};
        // A failed fstat reads as a size of 0.
        return ::fstat(fd, &info) == 0 ? static_cast<std::uint64_t>(info.st_size) : 0;
    }

    bool WriteAt(std::uint64_t offset, const void* data, std::size_t size, std::string& error) override {
        const auto* bytes = static_cast<const char*>(data);
        std::size_t done = 0;
        while (done < size) {
            const ssize_t wrote = ::pwrite(fd, bytes + done, size - done, static_cast<off_t>(offset + done));
            // A write interrupted by a signal is retried. A short write carries on from where it
            // stopped: 100 of 300 bytes leaves 200 to write at offset+100.
            if (wrote < 0 && errno == EINTR) continue;
            if (wrote <= 0) {
                // A pwrite that returns 0 sets no errno, so EIO supplies the message.
                error = std::strerror(wrote < 0 ? errno : EIO);
                return false;
            }
            done += static_cast<std::size_t>(wrote);
        }
        if (::fdatasync(fd) != 0) {
            error = std::strerror(errno);
            return false;
        }
        return true;
    }

    bool Truncate(std::uint64_t size, std::string& error) override {
        if (::ftruncate(fd, static_cast<off_t>(size)) != 0 || ::fdatasync(fd) != 0) {
            error = std::strerror(errno);
            return false;
        }
        return true;
    }

private:
    int fd;
};

}  // namespace

std::unique_ptr<DurableFile> OpenDurableFile(const std::filesystem::path& path, std::string& error) {
    // There is no O_TRUNC, so an existing file keeps its content. Mode 0600 applies only when the
    // file is created.
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0600);
    if (fd < 0) {
        error = std::strerror(errno);
        return nullptr;
    }
    return std::make_unique<PosixDurableFile>(fd);
}

}  // namespace pelorin
