/*
 * Implements SocketTransport on POSIX with poll over one non-blocking socket and a self-pipe whose
 * read end every wait polls beside the socket, so Cancel() can end any wait from another thread or
 * a signal handler. Connect fixes one deadline and hands ConnectToHost a name lookup, run by
 * BackgroundLookup that signals a pipe of its own, and ConnectOne for each address. Each address
 * after the first, or of another family, gets a fresh socket. In this class, close notifications
 * reach the owner only through DeliverNotifications.
 */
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
#include <exception>
#include <memory>
#include <optional>
#include <vector>

#include "protocol/background_lookup.h"
#include "protocol/peer_address.h"
#include "protocol/socket_connect.h"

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
    // Closes any held descriptor before taking the new one; with no argument it leaves the owner
    // empty.
    void Reset(int descriptor = kNoSocket) {
        if (fd >= 0) ::close(fd);
        fd = descriptor;
    }

private:
    int fd = kNoSocket;
};

// A pipe whose read end becomes readable once Signal() was called, from any thread.
class Pipe {
public:
    Pipe() {
        int ends[2];
        // A failed pipe2 leaves both ends invalid and IsValid false; the non-blocking write end
        // keeps Signal from stalling on a full pipe.
        if (::pipe2(ends, O_NONBLOCK | O_CLOEXEC) == 0) {
            readEnd.Reset(ends[0]);
            writeEnd.Reset(ends[1]);
        }
    }

    bool IsValid() const { return readEnd.IsValid(); }
    int ReadEnd() const { return readEnd.Get(); }
    // Only async-signal-safe calls here; a full pipe is already readable.
    void Signal() {
        const char byte = 1;
        // Nothing in this file reads the pipe, so once signalled the read end stays readable and
        // every later poll on it returns at once.
        [[maybe_unused]] const ssize_t ignored = ::write(writeEnd.Get(), &byte, 1);
    }

private:
    FileDescriptor readEnd;
    FileDescriptor writeEnd;
};

class PosixSocketTransport final : public SocketTransport {
public:
    PosixSocketTransport(TransportEvents& owner, AddressFamilies familiesValue,
                         NameResolver resolverValue)
        : events(owner), families(familiesValue), resolver(std::move(resolverValue)) {}

    bool Create() override { return OpenSocket(AF_INET); }

    ConnectResult Connect(const std::string& host, unsigned port,
                          std::uint32_t timeoutMs) override {
        // One deadline covers the lookup and every address: a timeoutMs of 10000 leaves 10 s for
        // all of them together.
        if (!socket.IsValid() || CancelRequested()) return ConnectResult::kFailed;
        const auto deadline =
            std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
        // The lookup lambda holds host and deadline by reference, which holds only while
        // ConnectToHost runs it before returning.
        return ConnectToHost(
            host, port, families, deadline,
            [&](std::vector<PeerAddress>& peers) { return LookUp(host, port, deadline, peers); },
            [this](const PeerAddress& peer, std::uint32_t shareMs) {
                return ConnectOne(peer, shareMs);
            },
            [this] { return CancelRequested(); });
    }

    bool IsOpen() const override { return socket.IsValid(); }

    ReceiveResult Receive(char* buffer, std::size_t capacity, std::size_t& received) override {
        // Zeroed first so every non-data result reports nothing received.
        received = 0;
        if (!socket.IsValid()) return ReceiveResult::kFailed;
        const ssize_t count = ::recv(socket.Get(), buffer, capacity, 0);
        if (count > 0) {
            received = static_cast<std::size_t>(count);
            return ReceiveResult::kData;
        }
        if (count == 0) return ReceiveResult::kPeerClosed;
        // EINTR counts as would-block: the caller waits and reads again instead of failing.
        if (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR) {
            return ReceiveResult::kWouldBlock;
        }
        return ReceiveResult::kFailed;
    }

    bool SendAll(const char* data, std::size_t length) override {
        while (length > 0) {
            // Checked on every pass, so a Cancel() from another thread stops a partly sent buffer
            // between chunks.
            if (!socket.IsValid() || CancelRequested()) return false;
            // MSG_NOSIGNAL turns a send on a closed connection into an EPIPE failure instead of a
            // SIGPIPE.
            const ssize_t count = ::send(socket.Get(), data, length, MSG_NOSIGNAL);
            if (count > 0) {
                data += count;
                length -= static_cast<std::size_t>(count);
            } else if (count < 0 && errno == EINTR) {
                continue;
            } else if (count < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
                // A full send buffer waits without deadline; only a cancel or a poll failure ends
                // that wait.
                if (!WaitFor(POLLOUT, std::nullopt)) return false;
            } else {
                return false;
            }
        }
        return true;
    }

    bool IsBroken() override {
        pollfd entry{socket.Get(), POLLIN, 0};
        // A zero timeout: a socket with nothing readable is reported alive at once.
        if (::poll(&entry, 1, 0) != 1) return false;
        char byte = 0;
        // MSG_PEEK leaves any byte for Receive; zero bytes means the peer's orderly close.
        const ssize_t count = ::recv(socket.Get(), &byte, 1, MSG_PEEK | MSG_DONTWAIT);
        if (count > 0) return false;
        if (count == 0) return true;
        return errno == EINVAL || errno == ENETRESET || errno == ECONNABORTED ||
               errno == ECONNRESET;
    }

    void Close() override { socket.Reset(); }

    void WaitForLine(std::uint32_t timeoutMs) override {
        if (!socket.IsValid() || CancelRequested()) return;
        pollfd entries[2] = {{socket.Get(), POLLIN, 0}, {wake.ReadEnd(), POLLIN, 0}};
        ::poll(entries, 2, static_cast<int>(timeoutMs));
    }

    void DeliverNotifications(std::uint32_t timeoutMs) override {
        if (!socket.IsValid()) return;
        // POLLRDHUP sees the peer's close even while unread data is still queued, as the
        // close notification does on Windows.
        pollfd entries[2] = {{socket.Get(), POLLRDHUP, 0}, {wake.ReadEnd(), POLLIN, 0}};
        // A timeout, a poll failure or a wake-pipe-only wake delivers nothing.
        if (::poll(entries, 2, static_cast<int>(timeoutMs)) <= 0) return;
        if (entries[0].revents & (POLLRDHUP | POLLHUP | POLLERR)) events.OnTransportClose();
    }

    void Cancel() override {
        // The flag is set before the pipe is signalled, so any waiter the pipe wakes already sees
        // CancelRequested true; both steps are async-signal-safe.
        cancelled.store(true);
        if (wake.IsValid()) wake.Signal();
    }

    bool CancelRequested() const override { return cancelled.load(); }

private:
    // The name's addresses, looked up where the wait can give up on it; kConnected when the
    // lookup answered.
    ConnectResult LookUp(const std::string& host, unsigned port,
                         std::chrono::steady_clock::time_point deadline,
                         std::vector<PeerAddress>& peers) {
        // Shared with the callback, so the pipe lives as long as the callback does, even after
        // this function returns on a timeout or cancel.
        const auto answered = std::make_shared<Pipe>();
        if (!answered->IsValid()) return ConnectResult::kFailed;
        std::optional<BackgroundLookup> lookup;
        // A construction that throws is reported as kFailed instead of leaving Connect by
        // exception.
        try {
            lookup.emplace(resolver, host, port, families, [answered] { answered->Signal(); });
        } catch (const std::exception&) {
            return ConnectResult::kFailed;
        }
        while (!lookup->Done()) {
            // A cancel is reported as a lookup time-out, the same result as running past the
            // deadline.
            if (CancelRequested()) return ConnectResult::kNameLookupTimedOut;
            // Rounded up, so 0.4 ms left still waits 1 ms instead of polling with a zero timeout;
            // at or past the deadline the lookup is given up.
            const auto left = std::chrono::ceil<std::chrono::milliseconds>(
                deadline - std::chrono::steady_clock::now());
            if (left.count() <= 0) return ConnectResult::kNameLookupTimedOut;
            pollfd entries[2] = {{answered->ReadEnd(), POLLIN, 0}, {wake.ReadEnd(), POLLIN, 0}};
            ::poll(entries, 2, static_cast<int>(left.count()));
        }
        peers = lookup->Addresses();
        // kConnected here means only that the lookup answered with addresses.
        return peers.empty() ? ConnectResult::kNameNotFound : ConnectResult::kConnected;
    }

    ConnectResult ConnectOne(const PeerAddress& peer, std::uint32_t timeoutMs) {
        // A socket that has tried a connect cannot try another, and the first one is made
        // for IPv4.
        if ((socketTried || peer.Family() != socketFamily) && !OpenSocket(peer.Family())) {
            return ConnectResult::kFailed;
        }
        socketTried = true;
        if (::connect(socket.Get(), peer.Get(), peer.length) == 0) {
            return ConnectResult::kConnected;
        }
        // EINPROGRESS is the normal start of a non-blocking connect; any other error is judged by
        // Refusal.
        if (errno != EINPROGRESS) return Refusal(errno);
        const auto deadline =
            std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
        if (!WaitFor(POLLOUT, deadline)) {
            // Reaching the deadline without a cancel is a time-out; a cancel or poll failure is
            // kFailed.
            return std::chrono::steady_clock::now() >= deadline && !CancelRequested()
                       ? ConnectResult::kTimedOut
                       : ConnectResult::kFailed;
        }
        int error = 0;
        socklen_t length = sizeof error;
        // Writable only says the attempt finished; SO_ERROR says how.
        if (::getsockopt(socket.Get(), SOL_SOCKET, SO_ERROR, &error, &length) != 0) {
            return ConnectResult::kFailed;
        }
        // A peer that accepted and reset at once did connect: its reset is for the first read
        // to report, not a failure to reach it.
        if (error == ECONNRESET || error == 0) return ConnectResult::kConnected;
        return Refusal(error);
    }

    // What a connect error of the system says about the server.
    ConnectResult Refusal(int error) {
        switch (error) {
            case ECONNREFUSED:
                return ConnectResult::kRefused;
            case ENETUNREACH:
            case EHOSTUNREACH:
            case ENETDOWN:
            case EHOSTDOWN:
                return ConnectResult::kNoRoute;
            default:
                return ConnectResult::kFailed;
        }
    }

    // Waits for the socket to become ready for `what`, without an end when there is no
    // deadline; false on cancel, a poll failure or the deadline.
    bool WaitFor(short what, std::optional<std::chrono::steady_clock::time_point> deadline) {
        for (;;) {
            if (CancelRequested()) return false;
            pollfd entries[2] = {{socket.Get(), what, 0}, {wake.ReadEnd(), POLLIN, 0}};
            // -1 is poll's endless wait, used when no deadline was given.
            int timeoutMs = -1;
            if (deadline) {
                const auto left = std::chrono::ceil<std::chrono::milliseconds>(
                    *deadline - std::chrono::steady_clock::now());
                // Clamped at zero, so a passed deadline polls once without waiting and then
                // returns false.
                timeoutMs = static_cast<int>(std::max<long long>(left.count(), 0));
            }
            const int ready = ::poll(entries, 2, timeoutMs);
            // A signal that interrupts the poll retries with the time left worked out again.
            if (ready < 0 && errno == EINTR) continue;
            if (ready <= 0 || CancelRequested()) return false;
            // Any event on the socket, an error or hang-up included, ends the wait; the caller
            // learns which from SO_ERROR or the next send.
            if (entries[0].revents != 0) return true;
        }
    }

    // A non-blocking stream socket of `family`, bound to any local address.
    bool OpenSocket(int family) {
        // Closing first keeps the previous descriptor from leaking when a new socket replaces it.
        Close();
        socket.Reset(::socket(family, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0));
        if (!socket.IsValid()) return false;
        const PeerAddress any = AnyAddress(family);
        // A failed bind leaves no socket, so IsOpen turns false and Connect fails.
        if (::bind(socket.Get(), any.Get(), any.length) != 0) {
            socket.Reset();
            return false;
        }
        // Recorded so ConnectOne knows this fresh socket may still try one connect of this family.
        socketFamily = family;
        socketTried = false;
        return true;
    }

    TransportEvents& events;
    const AddressFamilies families;
    const NameResolver resolver;
    // AF_INET matches the socket Create opens.
    int socketFamily = AF_INET;
    bool socketTried = false;
    FileDescriptor socket;
    // Readable once Cancel() was called.
    Pipe wake;
    // Nothing in this class clears it, so a cancelled transport stays cancelled.
    std::atomic<bool> cancelled{false};
};

static_assert(std::atomic<bool>::is_always_lock_free, "Cancel() must be async-signal-safe");

}  // namespace

std::unique_ptr<SocketTransport> MakeSocketTransportWith(TransportEvents& events,
                                                         AddressFamilies families,
                                                         NameResolver resolver) {
    return std::make_unique<PosixSocketTransport>(events, families, std::move(resolver));
}

}  // namespace pelorin
