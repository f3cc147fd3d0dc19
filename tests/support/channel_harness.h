#pragma once

#include <memory>
#include <string>

#include "protocol/line_channel.h"
#include "protocol/session_limits.h"
#include "protocol/session_record.h"
#include "protocol/session_sink.h"
#include "protocol/socket_transport.h"

namespace pelorin::testing {

// A LineChannel on a real socket without a dialogue around it: the reads and sends one at a
// time, each told to the sink in the pane's grammar as a session tells it.
class ChannelHarness : private TransportEvents {
public:
    virtual ~ChannelHarness() = default;
    explicit ChannelHarness(SessionSink& sink, const SessionLimits& limits = {})
        : sink(sink),
          limits(limits),
          transport(MakeSocketTransport(*this)),
          channel(*transport, limits,
                  [this](SessionLine::Kind kind, std::string text, std::optional<int> code) {
                      SessionLine line;
                      line.kind = kind;
                      line.text = std::move(text);
                      line.code = code;
                      this->sink.Report(ReportText(line));
                  }) {}

    bool Connect(const std::string& host, unsigned port) {
        channel.Begin();
        if (!transport->Create()) return false;
        return transport->Connect(host, port, limits.connectTimeoutMs) ==
               SocketTransport::ConnectResult::kConnected;
    }

    LineChannel& Channel() { return channel; }

private:
    void OnTransportConnect() override {}
    // As a session does: what was received goes with the socket.
    void OnTransportClose() override { channel.Close(); }

    SessionSink& sink;
    const SessionLimits limits;
    std::unique_ptr<SocketTransport> transport;
    LineChannel channel;
};

}  // namespace pelorin::testing
