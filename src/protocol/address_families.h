#pragma once

namespace pelorin {

// Which address families a connect may use. The console speaks IPv4 only; the command line
// also reaches servers that have only an IPv6 address, or only those when asked.
enum class AddressFamilies {
    kIpv4Only,    // a dotted IPv4 address as it is, anything else by its A records
    kPreferIpv4,  // an address of either family as it is; a name by its A records, then by
                  // its AAAA records
    kIpv6Only,    // an IPv6 address as it is, a name by its AAAA records
};

}  // namespace pelorin
