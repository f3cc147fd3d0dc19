#pragma once

#include <string_view>

namespace pelorin {

// Where an address typed for a server points, for the warning that the administrator's
// password crosses the network in base64: only loopback and private networks go without it.
enum class AddressScope {
    kLoopback,  // 127.0.0.0/8, ::1, localhost
    kPrivate,   // 10/8, 172.16/12, 192.168/16, 169.254/16, 100.64/10, fc00::/7, fe80::/10,
                // and names of the local network (one label, .local, .lan, .internal, .home.arpa)
    kOther,     // anything else, names included: they may resolve anywhere
};

AddressScope ScopeOfAddress(std::string_view address);

}  // namespace pelorin
