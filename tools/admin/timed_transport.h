/*
 * Wraps another SocketTransport and forwards every call to it unchanged. The one addition is that
 * a successful Connect also stores the current steady-clock time into an optional that the caller
 * owns.
 */
#pragma once

#include <chrono>
#include <memory>
#include <optional>

#include "protocol/socket_transport.h"

namespace pelorin::admin {

// The real transport, with the moment its connect succeeded noted for the performance data.
// Everything else is passed through.
class TimedTransport final : public SocketTransport {
public:
    using Clock = std::chrono::steady_clock;

    // connectedAt is held by reference, so the caller's optional must outlive this transport;
    // inner is owned by the wrapper.
    TimedTransport(std::unique_ptr<SocketTransport> inner,
                   std::optional<Clock::time_point>& connectedAt)
        : inner(std::move(inner)), connectedAt(connectedAt) {}

    bool Create() override { return inner->Create(); }
    ConnectResult Connect(const std::string& host, unsigned port,
                          std::uint32_t timeoutMs) override {
        const ConnectResult result = inner->Connect(host, port, timeoutMs);
        // Only kConnected records a time: a failed attempt leaves any earlier value in place, and
        // each successful Connect overwrites it. steady_clock keeps the figure unaffected by
        // changes to the wall clock.
        if (result == ConnectResult::kConnected) connectedAt = Clock::now();
        return result;
    }
    bool IsOpen() const override { return inner->IsOpen(); }
    ReceiveResult Receive(char* buffer, std::size_t capacity, std::size_t& received) override {
        return inner->Receive(buffer, capacity, received);
    }
    bool SendAll(const char* data, std::size_t length) override {
        return inner->SendAll(data, length);
    }
    bool IsBroken() override { return inner->IsBroken(); }
    void Close() override { inner->Close(); }
    void WaitForLine(std::uint32_t timeoutMs) override { inner->WaitForLine(timeoutMs); }
    void DeliverNotifications(std::uint32_t timeoutMs) override {
        inner->DeliverNotifications(timeoutMs);
    }
    void Cancel() override { inner->Cancel(); }
    bool CancelRequested() const override { return inner->CancelRequested(); }

private:
    std::unique_ptr<SocketTransport> inner;
    std::optional<Clock::time_point>& connectedAt;
};

}  // namespace pelorin::admin
