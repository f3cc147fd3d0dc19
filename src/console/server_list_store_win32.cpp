/*
 * Replaces the stored server list. Stored subkey names are read as ids, new entries are numbered
 * above the highest, the list is written, and only then are the subkeys of dropped servers
 * removed.
 */
#include "console/server_list_store_win32.h"

#include <algorithm>
#include <charconv>
#include <string>

namespace pelorin {
namespace {

// Accepts only a name that is entirely a decimal number: "12" gives 12, while "12a", an empty name
// or a number past 32 bits gives 0.
std::uint32_t IdOfSubkey(const std::string& name) {
    std::uint32_t id = 0;
    const auto [end, error] = std::from_chars(name.data(), name.data() + name.size(), id);
    return error == std::errc() && end == name.data() + name.size() ? id : 0;
}

std::string ServerSubkey(const std::string& name) {
    return std::string(server_settings::kServersKey) + "\\" + name;
}

}  // namespace

std::vector<ServerEntry> ReadStoredServerList(const SettingsStore& store) {
    return ReadServerList(store);
}

void StoreServerList(const SettingsStore& store, std::vector<ServerEntry>& servers) {
    if (servers.empty()) return;
    // Listed before anything is written, so the removal below looks only at subkeys that were
    // stored before this call.
    const std::vector<std::string> stored = store.Subkeys(server_settings::kServersKey);
    std::uint32_t highestStored = 0;
    for (const std::string& name : stored)
        highestStored = std::max(highestStored, IdOfSubkey(name));
    // A stand-in for the stored ids, so that new entries are numbered above them.
    servers.push_back(ServerEntry{});
    servers.back().id = highestStored;
    AssignServerIds(servers);
    servers.pop_back();

    for (const StoredValue& value : ServerListValues(servers)) store.WriteValue(value);
    // A stored subkey is removed only when no server in the written list carries its id.
    for (const std::string& name : stored) {
        const std::uint32_t id = IdOfSubkey(name);
        const bool kept = std::any_of(servers.begin(), servers.end(),
                                      [id](const ServerEntry& server) { return server.id == id; });
        if (!kept) store.RemoveSubkey(ServerSubkey(name));
    }
}

}  // namespace pelorin
