#include "win/sockets_scope.h"

#include <winsock2.h>

namespace pelorin::win {

SocketsScope::SocketsScope() {
    WSADATA data{};
    started = ::WSAStartup(MAKEWORD(2, 2), &data) == 0;
}

SocketsScope::~SocketsScope() {
    if (started) ::WSACleanup();
}

}  // namespace pelorin::win
