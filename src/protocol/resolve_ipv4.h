#pragma once

#ifdef _WIN32
#include <winsock2.h>
#else
#include <netinet/in.h>
#endif

#include <string>

namespace pelorin {

// A dotted IPv4 address is used as it is; anything else is looked up by name (IPv4 only).
bool ResolveIpv4(const std::string& host, in_addr& address);

}  // namespace pelorin
