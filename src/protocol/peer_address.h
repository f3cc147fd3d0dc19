#pragma once

#ifdef _WIN32
#include <winsock2.h>
#include <ws2tcpip.h>
#else
#include <netinet/in.h>
#include <sys/socket.h>
#endif

#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "protocol/address_families.h"

namespace pelorin {

struct PeerAddress {
    sockaddr_storage storage{};
    socklen_t length = 0;

    int Family() const { return storage.ss_family; }
    const sockaddr* Get() const { return reinterpret_cast<const sockaddr*>(&storage); }
};

// Any local address of `family` (AF_INET or AF_INET6) with port 0: where a client socket is
// bound before it connects.
PeerAddress AnyAddress(int family);

// A name with more addresses than this is tried on its first ones only: each address gets a
// share of one connect deadline, and more shares than this would be too short to be of use.
inline constexpr std::size_t kMaxPeerAddresses = 8;

// Whether host is written as an address (of any family), so that no lookup is needed.
bool IsAddressLiteral(const std::string& host);

// host as an address of `families` written out, with port; nothing when host is a name or an
// address of another family. With kIpv4Only only the dotted forms count, as the console has
// always read them.
std::optional<PeerAddress> LiteralPeer(const std::string& host, unsigned port,
                                       AddressFamilies families);

// The addresses of a name in the order a connect tries them (IPv4 before IPv6), at most
// kMaxPeerAddresses; empty when it has none in `families`. Blocks for as long as the
// system's resolver takes.
std::vector<PeerAddress> LookUpPeers(const std::string& host, unsigned port,
                                     AddressFamilies families);

// How a transport looks a name up: LookUpPeers, or a stand-in in tests. It may block without
// end; the transport runs it where it can give up on it.
using NameResolver =
    std::function<std::vector<PeerAddress>(const std::string& host, unsigned port,
                                           AddressFamilies families)>;

// host:port, with an IPv6 address in brackets.
std::string PeerText(const std::string& host, unsigned port);

}  // namespace pelorin
