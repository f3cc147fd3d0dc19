#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "messages.h"
#include "protocol/address_families.h"

namespace pelorin::admin {

// Each watched server has a thread of its own (a probe blocks for up to its limit, and a
// server that never answers must not hold up another's): a thousand is a large fleet and
// still a modest number of threads.
inline constexpr std::size_t kMaxWatchedServers = 1000;

// Descriptors one probe holds at its peak: its socket, the two ends of the pipe that cancels
// it and the two of the pipe that ends its name lookup.
inline constexpr std::uint64_t kDescriptorsPerProbe = 5;
// The rest of the program's: the standard streams, the interrupt's pipe, the metrics file
// and its folder while they are written, the system's resolver.
inline constexpr std::uint64_t kReservedDescriptors = 32;

// One server that watch probes.
struct WatchTarget {
    // What its status lines and its metrics' server label call it: the host as given, or
    // the name in the server list.
    std::string name;
    std::string host;
    unsigned port = 25;
    std::uint32_t intervalSeconds = 120;
};

// The servers named by -H, in their order, all on one port and interval.
std::vector<WatchTarget> TargetsOfHosts(const std::vector<std::string>& hosts, unsigned port,
                                        std::uint32_t intervalSeconds);

struct TargetList {
    std::vector<WatchTarget> targets;
    // Why the list cannot be used, naming the line, in the texts' language; empty when it
    // can.
    std::string error;
};

// The servers of the console's exported server list (server_list_file.h) that have
// monitoring on and an interval, each on its own interval unless interval overrides them
// all. path only names the file in messages.
TargetList TargetsOfServerList(std::string_view bytes, const std::string& path,
                               std::optional<std::uint32_t> interval, AddressFamilies families,
                               const Messages& texts);

// Reads the file at path (UTF-8) and then as TargetsOfServerList.
TargetList ReadServerListTargets(const std::string& path, std::optional<std::uint32_t> interval,
                                 AddressFamilies families, const Messages& texts);

}  // namespace pelorin::admin
