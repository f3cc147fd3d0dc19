#include <arpa/inet.h>
#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <optional>

#include "protocol/peer_address.h"
#include "protocol/socket_transport.h"

namespace pelorin {
namespace {

constexpr int kNoSocket = -1;

// A file descriptor closed with its owner.
class FileDescriptor {
public:
    FileDescriptor() = default;
    explicit FileDescriptor(int descriptor) : fd(descriptor) {}
    ~FileDescriptor() { Reset(); }
    FileDescriptor(const FileDescriptor&) = delete;
    FileDescriptor& operator=(const FileDescriptor&) = delete;

    int Get() const { return fd; }
    bool IsValid() const { return fd >= 0; }
    void Reset(int descriptor = kNoSocket) {
        if (fd >= 0) ::close(fd);
        fd = descriptor;
    }

private:
    int fd = kNoSocket;
};

class PosixSocketTransport final : public SocketTransport {
public:
    PosixSocketTransport(TransportEvents& owner, AddressFamilies familiesValue)
        : events(owner), families(familiesValue) {
        int ends[2];
        if (::pipe2(ends, O_NONBLOCK | O_CLOEXEC) == 0) {
            wakeRead.Reset(ends[0]);
            wakeWrite.Reset(ends[1]);
        }
    }

    bool Create() override { return OpenSocket(AF_INET); }

    ConnectResult Connect(const std::string& host, unsigned port,
                          std::uint32_t timeoutMs) override {
        PeerAddress peer;
        connectError = 0;
        if (!socket.IsValid() || CancelRequested() || !ResolvePeer(host, port, families, peer)) {
            return ConnectResult::kFailed;
        }
        // The socket is made for IPv4; a peer of the other family needs one of its own.
        if (peer.Family() != socketFamily && !OpenSocket(peer.Family())) {
            return ConnectResult::kFailed;
        }
        if (::connect(socket.Get(), peer.Get(), peer.length) == 0) {
            return ConnectResult::kConnected;
        }
        if (errno != EINPROGRESS) {
            connectError = errno;
            return ConnectResult::kFailed;
        }
        const auto deadline =
            std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
        if (!WaitFor(POLLOUT, deadline)) {
            return std::chrono::steady_clock::now() >= deadline && !CancelRequested()
                       ? ConnectResult::kTimedOut
                       : ConnectResult::kFailed;
        }
        int error = 0;
        socklen_t length = sizeof error;
        if (::getsockopt(socket.Get(), SOL_SOCKET, SO_ERROR, &error, &length) != 0) {
            return ConnectResult::kFailed;
        }
        // A peer that accepted and reset at once did connect: its reset is for the first read
        // to report, not a failure to reach it.
        if (error == ECONNRESET) return ConnectResult::kConnected;
        connectError = error;
        return error == 0 ? ConnectResult::kConnected : ConnectResult::kFailed;
    }

    bool IsOpen() const override { return socket.IsValid(); }
    int LastConnectError() const override { return connectError; }

    ReceiveResult Receive(char* buffer, std::size_t capacity, std::size_t& received) override {
        received = 0;
        if (!socket.IsValid()) return ReceiveResult::kFailed;
        const ssize_t count = ::recv(socket.Get(), buffer, capacity, 0);
        if (count > 0) {
            received = static_cast<std::size_t>(count);
            return ReceiveResult::kData;
        }
        if (count == 0) return ReceiveResult::kPeerClosed;
        if (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR) {
            return ReceiveResult::kWouldBlock;
        }
        return ReceiveResult::kFailed;
    }

    bool SendAll(const char* data, std::size_t length) override {
        while (length > 0) {
            if (!socket.IsValid() || CancelRequested()) return false;
            const ssize_t count = ::send(socket.Get(), data, length, MSG_NOSIGNAL);
            if (count > 0) {
                data += count;
                length -= static_cast<std::size_t>(count);
            } else if (count < 0 && errno == EINTR) {
                continue;
            } else if (count < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
                if (!WaitFor(POLLOUT, std::nullopt)) return false;
            } else {
                return false;
            }
        }
        return true;
    }

    bool IsBroken() override {
        pollfd entry{socket.Get(), POLLIN, 0};
        if (::poll(&entry, 1, 0) != 1) return false;
        char byte = 0;
        const ssize_t count = ::recv(socket.Get(), &byte, 1, MSG_PEEK | MSG_DONTWAIT);
        if (count > 0) return false;
        if (count == 0) return true;
        return errno == EINVAL || errno == ENETRESET || errno == ECONNABORTED ||
               errno == ECONNRESET;
    }

    void Close() override { socket.Reset(); }

    void WaitForLine(std::uint32_t timeoutMs) override {
        if (!socket.IsValid() || CancelRequested()) return;
        pollfd entries[2] = {{socket.Get(), POLLIN, 0}, {wakeRead.Get(), POLLIN, 0}};
        ::poll(entries, 2, static_cast<int>(timeoutMs));
    }

    void DeliverNotifications(std::uint32_t timeoutMs) override {
        if (!socket.IsValid()) return;
        // POLLRDHUP sees the peer's close even while unread data is still queued, as the
        // close notification does on Windows.
        pollfd entries[2] = {{socket.Get(), POLLRDHUP, 0}, {wakeRead.Get(), POLLIN, 0}};
        if (::poll(entries, 2, static_cast<int>(timeoutMs)) <= 0) return;
        if (entries[0].revents & (POLLRDHUP | POLLHUP | POLLERR)) events.OnTransportClose();
    }

    void Cancel() override {
        cancelled.store(true);
        if (wakeWrite.IsValid()) {
            const char byte = 1;
            // Only async-signal-safe calls here; a full pipe is already awake.
            [[maybe_unused]] const ssize_t ignored = ::write(wakeWrite.Get(), &byte, 1);
        }
    }

    bool CancelRequested() const override { return cancelled.load(); }

private:
    // Waits for the socket to become ready for `what`, without an end when there is no
    // deadline; false on cancel, a poll failure or the deadline.
    bool WaitFor(short what, std::optional<std::chrono::steady_clock::time_point> deadline) {
        for (;;) {
            if (CancelRequested()) return false;
            pollfd entries[2] = {{socket.Get(), what, 0}, {wakeRead.Get(), POLLIN, 0}};
            int timeoutMs = -1;
            if (deadline) {
                const auto left = std::chrono::ceil<std::chrono::milliseconds>(
                    *deadline - std::chrono::steady_clock::now());
                timeoutMs = static_cast<int>(std::max<long long>(left.count(), 0));
            }
            const int ready = ::poll(entries, 2, timeoutMs);
            if (ready < 0 && errno == EINTR) continue;
            if (ready <= 0 || CancelRequested()) return false;
            if (entries[0].revents != 0) return true;
        }
    }

    // A non-blocking stream socket of `family`, bound to any local address.
    bool OpenSocket(int family) {
        Close();
        socket.Reset(::socket(family, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0));
        if (!socket.IsValid()) return false;
        sockaddr_storage any{};
        any.ss_family = static_cast<sa_family_t>(family);
        const socklen_t length = family == AF_INET6 ? sizeof(sockaddr_in6) : sizeof(sockaddr_in);
        if (::bind(socket.Get(), reinterpret_cast<const sockaddr*>(&any), length) != 0) {
            socket.Reset();
            return false;
        }
        socketFamily = family;
        return true;
    }

    TransportEvents& events;
    const AddressFamilies families;
    int socketFamily = AF_INET;
    FileDescriptor socket;
    FileDescriptor wakeRead;
    FileDescriptor wakeWrite;
    std::atomic<bool> cancelled{false};
    int connectError = 0;
};

static_assert(std::atomic<bool>::is_always_lock_free, "Cancel() must be async-signal-safe");

}  // namespace

std::unique_ptr<SocketTransport> MakeSocketTransportWith(TransportEvents& events,
                                                         AddressFamilies families) {
    return std::make_unique<PosixSocketTransport>(events, families);
}

}  // namespace pelorin
