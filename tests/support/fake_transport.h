#pragma once

#include <algorithm>
#include <cstring>
#include <deque>
#include <memory>
#include <string>

#include "protocol/socket_transport.h"

namespace pelorin::testing {

// A server in process for the session's dialogue: it sends the greeting when connected and
// one scripted reply after each line the client sends, then closes. Nothing waits, so a
// reply that never comes shows at once as the server's close.
struct FakeServer {
    // replies[0] is the greeting; replies[i] answers the client's i-th line. Bytes as sent.
    std::deque<std::string> replies;
    bool createSucceeds = true;
    bool connectSucceeds = true;
    bool connectTimesOut = false;
    // Largest piece one receive hands over, to exercise lines split across receives.
    std::size_t receiveChunk = 4096;

    // What the client sent, byte for byte.
    std::string sent;
    // Bytes sent and not yet received by the client.
    std::string pending;
    bool connected = false;

    bool Finished() const { return pending.empty() && replies.empty(); }
    void Answer() {
        if (replies.empty()) return;
        pending += replies.front();
        replies.pop_front();
    }
};

class FakeTransport : public SocketTransport {
public:
    FakeTransport(FakeServer& server, TransportEvents& events) : server(server), events(events) {}

    bool Create() override { return open = server.createSucceeds; }
    ConnectResult Connect(const std::string&, unsigned, std::uint32_t) override {
        if (!open || cancelled) return ConnectResult::kFailed;
        if (server.connectTimesOut) return ConnectResult::kTimedOut;
        if (!server.connectSucceeds) return ConnectResult::kFailed;
        server.connected = true;
        server.Answer();
        return ConnectResult::kConnected;
    }
    bool IsOpen() const override { return open; }
    ReceiveResult Receive(char* buffer, std::size_t capacity, std::size_t& received) override {
        received = 0;
        if (!open) return ReceiveResult::kFailed;
        if (server.pending.empty()) {
            return server.replies.empty() ? ReceiveResult::kPeerClosed : ReceiveResult::kWouldBlock;
        }
        received = std::min({capacity, server.pending.size(), server.receiveChunk});
        std::memcpy(buffer, server.pending.data(), received);
        server.pending.erase(0, received);
        return ReceiveResult::kData;
    }
    bool SendAll(const char* data, std::size_t length) override {
        if (!open || cancelled) return false;
        server.sent.append(data, length);
        for (std::size_t i = 0; i < length; ++i) {
            if (data[i] == '\n') server.Answer();
        }
        return true;
    }
    bool IsBroken() override { return server.Finished(); }
    void Close() override { open = false; }
    void WaitForLine(std::uint32_t) override {}
    void DeliverNotifications(std::uint32_t) override {
        if (open && server.Finished()) events.OnTransportClose();
    }
    void Cancel() override { cancelled = true; }
    bool CancelRequested() const override { return cancelled; }

private:
    FakeServer& server;
    TransportEvents& events;
    bool open = false;
    bool cancelled = false;
};

// The factory a session is created with to talk to the server.
inline auto FakeTransportFor(FakeServer& server) {
    return [&server](TransportEvents& events) -> std::unique_ptr<SocketTransport> {
        return std::make_unique<FakeTransport>(server, events);
    };
}

}  // namespace pelorin::testing
