#include "protocol/peer_address.h"

#ifndef _WIN32
#include <netdb.h>
#endif

#include <cstdint>
#include <cstring>

#include "protocol/resolve_ipv4.h"

namespace pelorin {
namespace {

// The first address of `family` that getaddrinfo gives for host (a literal or a name).
bool LookUp(const std::string& host, int family, PeerAddress& peer) {
    addrinfo hints{};
    hints.ai_family = family;
    hints.ai_socktype = SOCK_STREAM;
    addrinfo* found = nullptr;
    if (::getaddrinfo(host.c_str(), nullptr, &hints, &found) != 0 || found == nullptr) {
        return false;
    }
    const bool fits = found->ai_addrlen <= sizeof peer.storage;
    if (fits) {
        std::memcpy(&peer.storage, found->ai_addr, found->ai_addrlen);
        peer.length = static_cast<socklen_t>(found->ai_addrlen);
    }
    ::freeaddrinfo(found);
    return fits;
}

}  // namespace

bool ResolvePeer(const std::string& host, unsigned port, AddressFamilies families,
                 PeerAddress& peer) {
    peer = PeerAddress{};
    const auto networkPort = htons(static_cast<std::uint16_t>(port));
    if (families == AddressFamilies::kIpv4Only) {
        sockaddr_in v4{};
        v4.sin_family = AF_INET;
        v4.sin_port = networkPort;
        if (!ResolveIpv4(host, v4.sin_addr)) return false;
        std::memcpy(&peer.storage, &v4, sizeof v4);
        peer.length = sizeof v4;
        return true;
    }
    if (host.empty()) return false;
    const bool found = families == AddressFamilies::kIpv6Only
                           ? LookUp(host, AF_INET6, peer)
                           : LookUp(host, AF_INET, peer) || LookUp(host, AF_INET6, peer);
    if (!found) return false;
    if (peer.Family() == AF_INET6) {
        reinterpret_cast<sockaddr_in6*>(&peer.storage)->sin6_port = networkPort;
    } else {
        reinterpret_cast<sockaddr_in*>(&peer.storage)->sin_port = networkPort;
    }
    return true;
}

std::string PeerText(const std::string& host, unsigned port) {
    const bool ipv6 = host.find(':') != std::string::npos;
    return (ipv6 ? "[" + host + "]" : host) + ":" + std::to_string(port);
}

}  // namespace pelorin
