#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "servers/server_entry.h"

namespace pelorin {

enum class ServerProblem {
    kEmptyName,
    kNameTooLong,      // over kMaxServerNameBytes
    kNameHasControl,   // a control character or bytes that are not UTF-8
    kDuplicateName,    // letter case ignored: see `other`
    kEmptyAddress,
    kAddressTooLong,   // over kMaxServerAddressBytes
    kAddressHasBlank,  // a blank or a control character cannot be part of a host
    kBadPort,          // not 1 to 65535
    kTooMany,          // entries beyond kMaxServers
};

struct ServerIssue {
    std::size_t index = 0;  // the entry, from 0
    ServerProblem problem = ServerProblem::kEmptyName;
    std::size_t other = 0;  // kDuplicateName: the earlier entry of that name
};

// The checks the server dialog makes, over the whole list; empty when it can be kept.
std::vector<ServerIssue> CheckServerList(const std::vector<ServerEntry>& servers);

// The name the window and the pane show: the address when the entry has no name.
const std::string& DisplayName(const ServerEntry& server);

// Names compare as people read them: ASCII letter case ignored.
bool SameServerName(std::string_view a, std::string_view b);

}  // namespace pelorin
