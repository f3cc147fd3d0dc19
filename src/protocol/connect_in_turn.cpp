/*
 * Tries a host's addresses one after another against a single deadline, giving each attempt an
 * equal share of the time left, and reports the most telling failure when none connects.
 * ConnectToHost builds the list, from an address literal or from the lookUp callback, then hands
 * it to ConnectInTurn. The caller supplies the per-address connect and the cancel check.
 */
#include <algorithm>
#include <optional>

#include "protocol/socket_connect.h"

namespace pelorin {
namespace {

using ConnectResult = SocketTransport::ConnectResult;

// How much a failure says about the server: a refusal means its host answered.
int Weight(ConnectResult result) {
    // When failures are compared, the higher weight is kept: a refusal beats a timeout, which
    // beats no route. Every other result weighs 0.
    switch (result) {
        case ConnectResult::kRefused:
            return 3;
        case ConnectResult::kTimedOut:
            return 2;
        case ConnectResult::kNoRoute:
            return 1;
        default:
            return 0;
    }
}

}  // namespace

ConnectResult ConnectInTurn(
    const std::vector<PeerAddress>& peers, std::chrono::steady_clock::time_point deadline,
    const std::function<ConnectResult(const PeerAddress&, std::uint32_t)>& connectOne,
    const std::function<bool()>& cancelled) {
    using Clock = std::chrono::steady_clock;
    // kFailed weighs 0, and it is also the answer for an empty list.
    ConnectResult told = ConnectResult::kFailed;
    for (std::size_t i = 0; i < peers.size(); ++i) {
        if (cancelled()) return ConnectResult::kFailed;
        const auto left =
            std::chrono::ceil<std::chrono::milliseconds>(deadline - Clock::now()).count();
        // Out of time before an attempt: a refusal seen earlier is still reported; otherwise the
        // answer is a timeout.
        if (left <= 0) return Weight(told) > Weight(ConnectResult::kTimedOut)
                                  ? told
                                  : ConnectResult::kTimedOut;
        // Example: 9000 ms left and 3 addresses give 3000 ms. If that attempt fails after 1000 ms,
        // each of the other two gets 4000. No attempt gets less than 1 ms.
        const auto share = static_cast<std::uint32_t>(left / static_cast<long long>(peers.size() - i));
        const ConnectResult result = connectOne(peers[i], std::max<std::uint32_t>(share, 1));
        if (result == ConnectResult::kConnected) return result;
        if (cancelled()) return ConnectResult::kFailed;
        // Strictly greater, so of two equal weights the first one seen is kept.
        if (Weight(result) > Weight(told)) told = result;
    }
    return told;
}

ConnectResult ConnectToHost(
    const std::string& host, unsigned port, AddressFamilies families,
    std::chrono::steady_clock::time_point deadline,
    const std::function<ConnectResult(std::vector<PeerAddress>&)>& lookUp,
    const std::function<ConnectResult(const PeerAddress&, std::uint32_t)>& connectOne,
    const std::function<bool()>& cancelled) {
    std::vector<PeerAddress> peers;
    if (std::optional<PeerAddress> literal = LiteralPeer(host, port, families)) {
        peers.push_back(*literal);
    } else if (IsAddressLiteral(host)) {
        // An address of a family not allowed: there is nothing to look up.
        return ConnectResult::kNameNotFound;
    } else {
        // Any result from lookUp other than kConnected ends the connect with that result.
        const ConnectResult looked = lookUp(peers);
        if (looked != ConnectResult::kConnected) return looked;
    }
    return ConnectInTurn(peers, deadline, connectOne, cancelled);
}

}  // namespace pelorin
