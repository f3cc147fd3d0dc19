#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "servers/server_entry.h"

namespace pelorin {

// Which server of the list the window's commands act on, and how it is asked for.

// The server named `name`, names compared as the list's rules compare them; a server without
// a name goes by its address, as the window shows it. Nothing when none is.
std::optional<std::size_t> FindServerByName(const std::vector<ServerEntry>& servers,
                                            std::string_view name);

// Where the server of `id` stands in a changed list, so that a pick outlives edits and
// reorders; the first server when it is gone (or `id` is 0, a list never stored).
std::size_t KeepPick(const std::vector<ServerEntry>& servers, std::uint32_t id);

// "address:port" as the server strip shows it; an IPv6 address in brackets.
std::string ServerPlace(const ServerEntry& server);

// What the command line asks at start. "/server NAME" (also "-server", the switch in any
// letter case) picks the server; the switch without a name asks for a name that no server has.
struct StartRequest {
    std::optional<std::string> serverName;
};
StartRequest ParseStartArguments(const std::vector<std::string>& arguments);

}  // namespace pelorin
