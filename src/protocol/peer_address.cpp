/*
 * Turns a host text and a port into socket addresses. Literal addresses are parsed without
 * touching the network, and names go through getaddrinfo. All lookups share AddressesOf, which
 * keeps only IPv4 and IPv6 results; callers then set the port. LookUpPeers also removes
 * duplicates, puts IPv4 first and caps the list at kMaxPeerAddresses. PeerText only formats
 * host:port for display.
 */
#include "protocol/peer_address.h"

#ifdef _WIN32
#include <ws2tcpip.h>
#else
#include <arpa/inet.h>
#include <netdb.h>
#endif

#include <algorithm>
#include <cstdint>
#include <cstring>

namespace pelorin {
namespace {

int FamilyOf(AddressFamilies families) {
    switch (families) {
        case AddressFamilies::kIpv4Only:
            return AF_INET;
        case AddressFamilies::kIpv6Only:
            return AF_INET6;
        // kPreferIpv4 asks for both families; the preference itself is applied later by
        // LookUpPeers' partition.
        case AddressFamilies::kPreferIpv4:
            break;
    }
    return AF_UNSPEC;
}

// The port is written in network byte order into whichever of sockaddr_in or sockaddr_in6 the
// stored family selects.
void SetPort(PeerAddress& peer, unsigned port) {
    const auto networkPort = htons(static_cast<std::uint16_t>(port));
    if (peer.Family() == AF_INET6) {
        reinterpret_cast<sockaddr_in6*>(&peer.storage)->sin6_port = networkPort;
    } else {
        reinterpret_cast<sockaddr_in*>(&peer.storage)->sin_port = networkPort;
    }
}

// Every address getaddrinfo gives for host, in its order; `flags` adds AI_NUMERICHOST to
// stay off the network.
std::vector<PeerAddress> AddressesOf(const std::string& host, int family, int flags) {
    std::vector<PeerAddress> peers;
    // An empty host yields no addresses without calling getaddrinfo.
    if (host.empty()) return peers;
    addrinfo hints{};
    hints.ai_family = family;
    hints.ai_socktype = SOCK_STREAM;
    hints.ai_flags = flags;
    addrinfo* found = nullptr;
    if (::getaddrinfo(host.c_str(), nullptr, &hints, &found) != 0) return peers;
    for (const addrinfo* entry = found; entry != nullptr; entry = entry->ai_next) {
        // Entries of other families are skipped, and so is any entry too long for
        // sockaddr_storage, which keeps the memcpy in bounds.
        if (entry->ai_family != AF_INET && entry->ai_family != AF_INET6) continue;
        if (entry->ai_addrlen > sizeof(sockaddr_storage)) continue;
        PeerAddress peer;
        // No service is passed to getaddrinfo, so the port stays 0 until SetPort runs.
        std::memcpy(&peer.storage, entry->ai_addr, entry->ai_addrlen);
        peer.length = static_cast<socklen_t>(entry->ai_addrlen);
        peers.push_back(peer);
    }
    ::freeaddrinfo(found);
    return peers;
}

bool SameAddress(const PeerAddress& a, const PeerAddress& b) {
    // Compares lengths, then the raw bytes, port included; storage starts zeroed, so equal
    // addresses compare equal.
    return a.length == b.length && std::memcmp(&a.storage, &b.storage, a.length) == 0;
}

}  // namespace

PeerAddress AnyAddress(int family) {
    PeerAddress any;
    any.storage.ss_family = static_cast<decltype(any.storage.ss_family)>(family);
    // The storage is zero-initialised, so the result is the wildcard address with port 0.
    any.length = family == AF_INET6 ? sizeof(sockaddr_in6) : sizeof(sockaddr_in);
    return any;
}

bool IsAddressLiteral(const std::string& host) {
    // inet_addr catches the IPv4 forms it accepts; the numeric-only lookup catches IPv6 and
    // anything else getaddrinfo parses without DNS.
    return ::inet_addr(host.c_str()) != INADDR_NONE ||
           !AddressesOf(host, AF_UNSPEC, AI_NUMERICHOST).empty();
}

std::optional<PeerAddress> LiteralPeer(const std::string& host, unsigned port,
                                       AddressFamilies families) {
    PeerAddress peer;
    const auto dotted = ::inet_addr(host.c_str());
    // With kIpv6Only a dotted IPv4 literal is not taken here. The AF_INET6 numeric lookup then
    // finds nothing for it, so the result is nothing.
    if (dotted != INADDR_NONE && families != AddressFamilies::kIpv6Only) {
        sockaddr_in v4{};
        v4.sin_family = AF_INET;
        v4.sin_addr.s_addr = dotted;
        std::memcpy(&peer.storage, &v4, sizeof v4);
        peer.length = sizeof v4;
    } else if (families == AddressFamilies::kIpv4Only) {
        return std::nullopt;
    } else {
        std::vector<PeerAddress> numeric = AddressesOf(host, FamilyOf(families), AI_NUMERICHOST);
        if (numeric.empty()) return std::nullopt;
        peer = numeric.front();
    }
    SetPort(peer, port);
    return peer;
}

std::vector<PeerAddress> LookUpPeers(const std::string& host, unsigned port,
                                     AddressFamilies families) {
    // Flags 0 allow a real name lookup, which is where this call can block.
    std::vector<PeerAddress> found = AddressesOf(host, FamilyOf(families), 0);
    std::vector<PeerAddress> peers;
    for (PeerAddress& peer : found) {
        SetPort(peer, port);
        // Ports are set before the comparison, so a repeated address keeps only its first place.
        const bool seen = std::any_of(peers.begin(), peers.end(), [&peer](const PeerAddress& p) {
            return SameAddress(p, peer);
        });
        if (!seen) peers.push_back(peer);
    }
    // stable_partition keeps the resolver's order inside each family: [v6a, v4a, v6b, v4b] becomes
    // [v4a, v4b, v6a, v6b].
    std::stable_partition(peers.begin(), peers.end(),
                          [](const PeerAddress& peer) { return peer.Family() == AF_INET; });
    // The cap comes after the ordering, so a name with eight or more IPv4 addresses leaves no IPv6
    // one.
    if (peers.size() > kMaxPeerAddresses) peers.resize(kMaxPeerAddresses);
    return peers;
}

std::string PeerText(const std::string& host, unsigned port) {
    // Any colon counts as IPv6: ("::1", 25) gives "[::1]:25", while ("mail", 25) gives "mail:25".
    const bool ipv6 = host.find(':') != std::string::npos;
    return (ipv6 ? "[" + host + "]" : host) + ":" + std::to_string(port);
}

}  // namespace pelorin
