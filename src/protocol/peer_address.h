#pragma once

#ifdef _WIN32
#include <winsock2.h>
#include <ws2tcpip.h>
#else
#include <netinet/in.h>
#include <sys/socket.h>
#endif

#include <string>

namespace pelorin {

// Which address families a connect may use. The console speaks IPv4 only; the command line
// also reaches servers that have only an IPv6 address, or only those when asked.
enum class AddressFamilies {
    kIpv4Only,    // a dotted IPv4 address as it is, anything else by its A records
    kPreferIpv4,  // an address of either family as it is; a name by its A records, or by its
                  // AAAA records when it has none
    kIpv6Only,    // an IPv6 address as it is, a name by its AAAA records
};

struct PeerAddress {
    sockaddr_storage storage{};
    socklen_t length = 0;

    int Family() const { return storage.ss_family; }
    const sockaddr* Get() const { return reinterpret_cast<const sockaddr*>(&storage); }
};

// The address to connect to for host and port; false when there is none in those families.
bool ResolvePeer(const std::string& host, unsigned port, AddressFamilies families,
                 PeerAddress& peer);

// host:port, with an IPv6 address in brackets.
std::string PeerText(const std::string& host, unsigned port);

}  // namespace pelorin
