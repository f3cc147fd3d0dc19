#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

namespace pelorin {

// The two notifications a transport delivers to the session that owns it.
class TransportEvents {
public:
    virtual void OnTransportConnect() = 0;
    virtual void OnTransportClose() = 0;

protected:
    ~TransportEvents() = default;
};

// The platform layer under AdminSession: one non-blocking TCP client socket and the waits
// around it. Everything except Cancel() runs on the owner's thread.
class SocketTransport {
public:
    enum class ReceiveResult { kData, kWouldBlock, kPeerClosed, kFailed };
    enum class ConnectResult {
        kConnected,
        kFailed,              // another failure, or cancelled while connecting
        kTimedOut,            // no address answered within the deadline
        kRefused,             // nothing listens on the port
        kNoRoute,             // the network or host is unreachable
        kNameNotFound,        // the name has no address of the families asked for
        kNameLookupTimedOut,  // the name's lookup did not answer before the deadline or a cancel
    };

    virtual ~SocketTransport() = default;

    // A non-blocking stream socket with its notifications set up.
    virtual bool Create() = 0;
    // Resolves the host (an address as it is written, dotted IPv4 first, else by name) and
    // connects to its addresses in turn, all within timeoutMs, the lookup included; only
    // repainting happens during the wait and the wait's own events are consumed.
    virtual ConnectResult Connect(const std::string& host, unsigned port,
                                  std::uint32_t timeoutMs) = 0;
    virtual bool IsOpen() const = 0;
    // One non-blocking receive of up to capacity bytes.
    virtual ReceiveResult Receive(char* buffer, std::size_t capacity, std::size_t& received) = 0;
    // Sends every byte, waiting for room (repainting only) when the socket is full.
    virtual bool SendAll(const char* data, std::size_t length) = 0;
    // The zero-wait liveness test: readable, and the peek shows an orderly close or a broken
    // connection. Nothing readable, a byte there, or any other failure: false.
    virtual bool IsBroken() = 0;
    virtual void Close() = 0;
    // Blocks until socket data, a notification or a window message arrives, the timeout ends
    // or Cancel() is called; delivers what arrived (on Windows, every message of the thread).
    virtual void WaitForLine(std::uint32_t timeoutMs) = 0;
    // For owners that have no window message loop of their own: waits up to timeoutMs for the
    // socket's notifications and delivers them.
    virtual void DeliverNotifications(std::uint32_t timeoutMs) = 0;
    // Safe from any thread (and, on POSIX, from a signal handler): every wait returns at once
    // from now on and the connect and send fail.
    virtual void Cancel() = 0;
    virtual bool CancelRequested() const = 0;
};

// The implementation of the platform the program is built for, connecting over IPv4.
std::unique_ptr<SocketTransport> MakeSocketTransport(TransportEvents& events);

// The local host name as the platform gives it, or "localhost" when there is none.
std::string LocalHostName();

}  // namespace pelorin
