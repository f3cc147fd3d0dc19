/*
 * Resolves the configured host and port and binds a listening socket on the first address that
 * accepts it. Open walks getaddrinfo's list in order and keeps the last error for the message. On
 * success it records the bound numeric name and the port actually bound. A later Open after Close
 * then asks for that port again instead of port "0". NumericName formats socket addresses for the
 * log.
 */
#include "listener.h"

#include <netdb.h>
#include <netinet/in.h>
#include <sys/socket.h>

#include <cerrno>
#include <cstring>
#include <memory>
#include <utility>

namespace pelorin::refserver {
namespace {

// Queue length passed to listen for connections not yet accepted.
constexpr int kBacklog = 64;

// Lets unique_ptr free the address list on every return from Open.
struct AddressListDeleter {
    void operator()(addrinfo* list) const { freeaddrinfo(list); }
};

}  // namespace

// Numeric host and service only, so no name lookup happens here; "?" when formatting fails. IPv6
// hosts are bracketed so the last colon always comes before the port, as in "[::1]:8025".
std::string NumericName(const void* address, unsigned length) {
    char host[NI_MAXHOST] = {};
    char service[NI_MAXSERV] = {};
    const auto* generic = static_cast<const sockaddr*>(address);
    if (getnameinfo(generic, length, host, sizeof host, service, sizeof service,
                    NI_NUMERICHOST | NI_NUMERICSERV) != 0) {
        return "?";
    }
    if (generic->sa_family == AF_INET6) return std::string("[") + host + "]:" + service;
    return std::string(host) + ":" + service;
}

Listener::Listener(std::string listenHost, std::string listenPort)
    : host(std::move(listenHost)), port(std::move(listenPort)) {}

bool Listener::Open(std::string& error) {
    addrinfo hints{};
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_STREAM;
    // AI_PASSIVE asks for addresses meant for bind rather than connect.
    hints.ai_flags = AI_PASSIVE;
    addrinfo* found = nullptr;
    if (const int status = getaddrinfo(host.c_str(), port.c_str(), &hints, &found); status != 0) {
        error = "cannot resolve " + host + ": " + gai_strerror(status);
        return false;
    }
    const std::unique_ptr<addrinfo, AddressListDeleter> list(found);

    // Stays "no address" only when the resolved list has no entries.
    std::string lastError = "no address";
    for (const addrinfo* entry = list.get(); entry != nullptr; entry = entry->ai_next) {
        // Non-blocking and close-on-exec are set when the socket is made, not afterwards.
        UniqueFd candidate(::socket(entry->ai_family,
                                    entry->ai_socktype | SOCK_NONBLOCK | SOCK_CLOEXEC,
                                    entry->ai_protocol));
        if (!candidate.Valid()) {
            lastError = std::strerror(errno);
            continue;
        }
        // A restart listens again at once on a port whose old connections may linger.
        const int on = 1;
        ::setsockopt(candidate.Get(), SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
        // A failing candidate is dropped when the loop moves on, and the next address is tried.
        if (::bind(candidate.Get(), entry->ai_addr, entry->ai_addrlen) != 0 ||
            ::listen(candidate.Get(), kBacklog) != 0) {
            lastError = std::strerror(errno);
            continue;
        }
        sockaddr_storage bound{};
        socklen_t length = sizeof bound;
        ::getsockname(candidate.Get(), reinterpret_cast<sockaddr*>(&bound), &length);
        boundName = NumericName(&bound, length);
        // Takes the text after the last colon. "[::1]:40123" gives "40123", so a requested "0"
        // becomes the port the system picked.
        port = boundName.substr(boundName.rfind(':') + 1);
        socket = std::move(candidate);
        return true;
    }
    // Here `port` is still the requested one, since it changes only on success.
    error = "cannot listen on " + host + ":" + port + ": " + lastError;
    return false;
}

}  // namespace pelorin::refserver
