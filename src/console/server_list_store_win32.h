#pragma once

#include "console/settings_store_win32.h"
#include "servers/server_entry.h"

#include <vector>

namespace pelorin {

// The server list in the console's settings: the first server's address and interval are
// "SMTP" and "Interval", which the settings dialog edits too; the rest under "Servers".
std::vector<ServerEntry> ReadStoredServerList(const SettingsStore& store);

// Stores `servers` (never empty) in place of the stored list: new entries get ids that no
// stored server had, so a removed server's id is not handed on, and the subkeys of servers no
// longer in the list are removed after the list is written.
void StoreServerList(const SettingsStore& store, std::vector<ServerEntry>& servers);

}  // namespace pelorin
