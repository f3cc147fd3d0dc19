#pragma once

#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "protocol/peer_address.h"
#include "protocol/socket_transport.h"

namespace pelorin {

// The same, connecting to an address of `families`, names looked up by `resolver`.
std::unique_ptr<SocketTransport> MakeSocketTransportWith(TransportEvents& events,
                                                         AddressFamilies families,
                                                         NameResolver resolver = LookUpPeers);

// The connect step both platforms share: the host's addresses (written out, else from
// `lookUp`, which fills them within the deadline), then ConnectInTurn.
SocketTransport::ConnectResult ConnectToHost(
    const std::string& host, unsigned port, AddressFamilies families,
    std::chrono::steady_clock::time_point deadline,
    const std::function<SocketTransport::ConnectResult(std::vector<PeerAddress>&)>& lookUp,
    const std::function<SocketTransport::ConnectResult(const PeerAddress&, std::uint32_t)>&
        connectOne,
    const std::function<bool()>& cancelled);

// Connects to each address in turn until one connects: each gets an even share of what is
// left until the deadline, so that one that never answers leaves time for the next. The
// failure told is the most telling of the addresses' (refused, then timed out, then no
// route). `connectOne` connects one address within the milliseconds given; `cancelled` ends
// the turn at once with kFailed.
SocketTransport::ConnectResult ConnectInTurn(
    const std::vector<PeerAddress>& peers, std::chrono::steady_clock::time_point deadline,
    const std::function<SocketTransport::ConnectResult(const PeerAddress&, std::uint32_t)>&
        connectOne,
    const std::function<bool()>& cancelled);

}  // namespace pelorin
