/*
 * Converts the server list to and from the flat name/value layout of the settings store.
 * ServerListValues flattens a list into StoredValue records. It writes the first server's address
 * and interval under the settings key itself, and every server's fields under a subkey of Servers
 * named by its id. ReadServerList walks those subkeys through SettingsValues, fills gaps with
 * defaults and sorts by Order, then id. It caps the count at kMaxServers and lets the top-level
 * values override the first server. A server written with id 0 would land under a subkey that
 * reading skips, so ids must be given first.
 */
#include "servers/server_settings_layout.h"

#include <algorithm>
#include <charconv>
#include <tuple>

namespace pelorin {
namespace {

namespace keys = server_settings;

// Path relative to the settings key: id 7 gives Servers\7, matching what ServerListValues writes
// and ReadServerList reads back.
std::string SubkeyOf(std::uint32_t id) {
    return std::string(keys::kServersKey) + "\\" + std::to_string(id);
}

// Accepts only a whole positive decimal id: "12" gives 12, while "", "12a", "0" or a value beyond
// uint32 range give nothing, so stray subkeys are skipped.
std::optional<std::uint32_t> IdOf(std::string_view subkey) {
    std::uint32_t id = 0;
    const auto [end, error] = std::from_chars(subkey.data(), subkey.data() + subkey.size(), id);
    if (subkey.empty() || error != std::errc() || end != subkey.data() + subkey.size() || id == 0) {
        return std::nullopt;
    }
    return id;
}

}  // namespace

std::vector<StoredValue> ServerListValues(const std::vector<ServerEntry>& servers) {
    std::vector<StoredValue> values;
    // An empty list writes neither top-level value, leaving those already stored as they are.
    if (!servers.empty()) {
        values.push_back({"", std::string(settings::kServerAddress), servers[0].address, 0});
        values.push_back({"", std::string(settings::kMonitorInterval), std::nullopt, servers[0].interval});
    }
    for (std::size_t i = 0; i < servers.size(); ++i) {
        const ServerEntry& server = servers[i];
        const std::string subkey = SubkeyOf(server.id);
        values.push_back({subkey, std::string(keys::kName), server.name, 0});
        values.push_back({subkey, std::string(keys::kAddress), server.address, 0});
        values.push_back({subkey, std::string(keys::kPort), std::nullopt, server.port});
        values.push_back({subkey, std::string(keys::kInterval), std::nullopt, server.interval});
        values.push_back({subkey, std::string(keys::kMonitoring), std::nullopt, server.monitoring ? 1 : 0});
        // Order records the list position, so reading restores this sequence whatever order
        // Subkeys returns the ids in.
        values.push_back({subkey, std::string(keys::kOrder), std::nullopt, static_cast<std::int32_t>(i)});
    }
    return values;
}

std::vector<ServerEntry> ReadServerList(const SettingsValues& values) {
    // Pairs each entry with its stored Order so the sort can use it after the subkey name is gone.
    struct Placed {
        std::int32_t order;
        ServerEntry server;
    };
    std::vector<Placed> placed;
    for (const std::string& subkey : values.Subkeys(keys::kServersKey)) {
        const std::optional<std::uint32_t> id = IdOf(subkey);
        if (!id) continue;
        const std::string path = SubkeyOf(*id);
        // A server without Order gets INT32_MAX and sorts after every ordered one.
        Placed entry{values.Number(path, keys::kOrder).value_or(INT32_MAX), ServerEntry{}};
        ServerEntry& server = entry.server;
        server.id = *id;
        server.name = values.String(path, keys::kName).value_or("");
        server.address = values.String(path, keys::kAddress).value_or("");
        server.port = values.Number(path, keys::kPort).value_or(kDefaultServerPort);
        server.interval = values.Number(path, keys::kInterval).value_or(settings::kDefaultMonitorInterval);
        // Monitoring defaults to on; any nonzero stored value reads as true.
        server.monitoring = values.Number(path, keys::kMonitoring).value_or(1) != 0;
        placed.push_back(std::move(entry));
    }
    // Order first, id breaks ties: orders {1, 0, missing} with ids {5, 9, 3} come out as 9, 5, 3.
    std::sort(placed.begin(), placed.end(), [](const Placed& a, const Placed& b) {
        return std::tie(a.order, a.server.id) < std::tie(b.order, b.server.id);
    });
    std::vector<ServerEntry> servers;
    for (Placed& entry : placed) {
        if (servers.size() == kMaxServers) break;
        servers.push_back(std::move(entry.server));
    }
    // An empty store still yields one server, which then takes the top-level address and interval.
    if (servers.empty()) servers.push_back(ServerEntry{});
    // The settings dialog writes only these two: they win over the subkey's copy.
    servers[0].address = values.String("", settings::kServerAddress).value_or("");
    servers[0].interval =
        values.Number("", settings::kMonitorInterval).value_or(settings::kDefaultMonitorInterval);
    AssignServerIds(servers);
    return servers;
}

void AssignServerIds(std::vector<ServerEntry>& servers) {
    std::uint32_t highest = 0;
    for (const ServerEntry& server : servers) highest = std::max(highest, server.id);
    for (ServerEntry& server : servers) {
        // Ids continue past the current maximum and existing ids are never changed: {3, 0, 0}
        // becomes {3, 4, 5}.
        if (server.id == 0) server.id = ++highest;
    }
}

}  // namespace pelorin
