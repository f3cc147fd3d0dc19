/*
 * Gives both platforms the IPv4-only transport factory and the local host name.
 */
#include "protocol/socket_connect.h"

#ifdef _WIN32
#include <winsock2.h>
#else
#include <unistd.h>
#endif

namespace pelorin {

std::unique_ptr<SocketTransport> MakeSocketTransport(TransportEvents& events) {
    return MakeSocketTransportWith(events, AddressFamilies::kIpv4Only);
}

std::string LocalHostName() {
    char name[256] = {};
    // One byte short of the buffer, so even a cut name keeps its final zero.
    if (::gethostname(name, sizeof name - 1) != 0 || name[0] == '\0') return "localhost";
    return name;
}

}  // namespace pelorin
