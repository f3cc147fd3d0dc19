/*
 * Turns a host into one IPv4 address. A dotted text is parsed directly, and anything else is
 * looked up with getaddrinfo restricted to AF_INET.
 */
#include "protocol/resolve_ipv4.h"

#ifdef _WIN32
#include <ws2tcpip.h>
#else
#include <arpa/inet.h>
#include <netdb.h>
#endif

namespace pelorin {

bool ResolveIpv4(const std::string& host, in_addr& address) {
    const auto dotted = ::inet_addr(host.c_str());
    if (dotted != INADDR_NONE) {
        address.s_addr = dotted;
        return true;
    }
    addrinfo hints{};
    hints.ai_family = AF_INET;
    hints.ai_socktype = SOCK_STREAM;
    addrinfo* found = nullptr;
    // An empty host fails without a lookup; on failure `address` is left untouched.
    if (host.empty() || ::getaddrinfo(host.c_str(), nullptr, &hints, &found) != 0) return false;
    // The AF_INET hint makes ai_addr a sockaddr_in; the first result is taken.
    address = reinterpret_cast<const sockaddr_in*>(found->ai_addr)->sin_addr;
    ::freeaddrinfo(found);
    return true;
}

}  // namespace pelorin
