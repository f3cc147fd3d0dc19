#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "servers/server_entry.h"

namespace pelorin {

// Where the server list is kept under the console's settings key. The first server's address
// and interval stay the values "SMTP" and "Interval" of the settings key, as they always were,
// so older settings, the settings dialog and an installer that keeps settings go on working.
// Every server also has a subkey of "Servers" named by its id, holding the rest:
//   Servers\<id>: Name (string), Address (string), Port, Interval, Monitoring (0/1), Order
// With no "Servers" subkey, the list is the one server of "SMTP" and "Interval".
namespace server_settings {

inline constexpr std::string_view kServersKey = "Servers";
inline constexpr std::string_view kName = "Name";
inline constexpr std::string_view kAddress = "Address";
inline constexpr std::string_view kPort = "Port";
inline constexpr std::string_view kInterval = "Interval";
inline constexpr std::string_view kMonitoring = "Monitoring";
inline constexpr std::string_view kOrder = "Order";

}  // namespace server_settings

// What the layout needs of the settings store; the registry in the console, a table in tests.
class SettingsValues {
public:
    virtual ~SettingsValues() = default;
    // subkey "" is the settings key itself; subkeys are joined with a backslash.
    virtual std::optional<std::string> String(std::string_view subkey, std::string_view name) const = 0;
    virtual std::optional<std::int32_t> Number(std::string_view subkey, std::string_view name) const = 0;
    virtual std::vector<std::string> Subkeys(std::string_view subkey) const = 0;
};

struct StoredValue {
    std::string subkey;
    std::string name;
    std::optional<std::string> text;  // a string value, else `number`
    std::int32_t number = 0;
};

// The values that keep `servers` (ids given). The caller removes the subkeys of "Servers"
// that are not among them, after writing these.
std::vector<StoredValue> ServerListValues(const std::vector<ServerEntry>& servers);

// The list as stored, in its order (Order, then id). Subkeys that are not a number, and
// servers beyond kMaxServers, are left out; missing values read as their defaults. Never
// empty: the console's own server is always there.
std::vector<ServerEntry> ReadServerList(const SettingsValues& values);

// Gives every server with id 0 an id not used in the list.
void AssignServerIds(std::vector<ServerEntry>& servers);

}  // namespace pelorin
