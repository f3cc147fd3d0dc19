#pragma once

#include <unistd.h>

#include <utility>

namespace pelorin::refserver {

// Owns one POSIX file descriptor and closes it once.
class UniqueFd {
public:
    UniqueFd() = default;
    explicit UniqueFd(int fd) : handle(fd) {}
    UniqueFd(const UniqueFd&) = delete;
    UniqueFd& operator=(const UniqueFd&) = delete;
    UniqueFd(UniqueFd&& other) noexcept : handle(std::exchange(other.handle, -1)) {}
    UniqueFd& operator=(UniqueFd&& other) noexcept {
        if (this != &other) Reset(std::exchange(other.handle, -1));
        return *this;
    }
    ~UniqueFd() { Reset(); }

    int Get() const { return handle; }
    bool Valid() const { return handle >= 0; }
    // Gives up ownership: the caller closes the descriptor.
    int Release() { return std::exchange(handle, -1); }
    void Reset(int fd = -1) {
        if (handle >= 0) ::close(handle);
        handle = fd;
    }

private:
    int handle = -1;
};

}  // namespace pelorin::refserver
