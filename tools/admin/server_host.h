#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "messages.h"
#include "protocol/peer_address.h"

namespace pelorin::admin {

// What is wrong with a host as given on the command line, found before anything is looked up.
enum class HostProblem {
    kUnclosedBracket,      // "[::1" or "[::1]x"
    kNotAnIpv6InBrackets,  // "[host]": brackets hold an IPv6 address only
    kIpv6ButIpv4Only,      // -4 with an IPv6 address
    kIpv4ButIpv6Only,      // -6 with a dotted IPv4 address
};

struct CheckedHost {
    std::string host;  // brackets taken off an IPv6 address
    std::optional<HostProblem> problem;
};

// "[::1]" is read as ::1, as URLs and the monitoring plugins write it; an address of a family
// the options exclude is named as such instead of being looked up as a name that is not there.
CheckedHost CheckServerHost(std::string_view given, AddressFamilies families);

// The text that says what is wrong; its {1} is the host as given.
Text HostProblemText(HostProblem problem);

}  // namespace pelorin::admin
