#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "core/console_settings.h"

namespace pelorin {

// One mail server the console administers and watches. The first of the list is the one the
// console has always had: its address and interval are the stored "SMTP" and "Interval".
struct ServerEntry {
    // Stays with the server through renames and reorders: its stored settings, history and
    // remembered password are filed under it. 0 until the list gives it one.
    std::uint32_t id = 0;
    std::string name;     // the user's name for it, shown in the window and the pane
    std::string address;  // a host name or an address, as the settings dialog takes it
    std::int32_t port = 25;
    std::int32_t interval = settings::kDefaultMonitorInterval;  // seconds; 0 or less: no probes
    bool monitoring = true;

    bool operator==(const ServerEntry&) const = default;
};

inline constexpr std::int32_t kDefaultServerPort = 25;
// Each server has its state drawn in the window and its own probes: a hundred is a fleet;
// beyond that is a monitoring system's job, not a console's.
inline constexpr std::size_t kMaxServers = 100;
// Room for a name in the window's server row and a pane line; longer is a paste gone wrong.
inline constexpr std::size_t kMaxServerNameBytes = 64;
// The longest host name DNS allows.
inline constexpr std::size_t kMaxServerAddressBytes = 253;

}  // namespace pelorin
