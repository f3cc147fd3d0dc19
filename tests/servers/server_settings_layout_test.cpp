/*
 * Tests that a server list goes through a registry-like store and comes back unchanged, using
 * ReadServerList, ServerListValues and AssignServerIds. TableValues keeps strings and numbers in
 * two maps keyed by (subkey, name). It answers the SettingsValues reads from those maps and stores
 * whatever ServerListValues produces. A test can therefore write a list, change single values as
 * another writer would, and read the list back.
 */
#include "servers/server_settings_layout.h"

#include <gtest/gtest.h>

#include <map>
#include <set>
#include <string>

namespace pelorin::testing {
namespace {

// The registry as a table: (subkey, name) to a value.
class TableValues : public SettingsValues {
public:
    // Only an exact (subkey, name) pair matches; an absent pair gives nullopt rather than an empty
    // string.
    std::optional<std::string> String(std::string_view subkey, std::string_view name) const override {
        const auto found = strings.find({std::string(subkey), std::string(name)});
        if (found == strings.end()) return std::nullopt;
        return found->second;
    }
    std::optional<std::int32_t> Number(std::string_view subkey, std::string_view name) const override {
        const auto found = numbers.find({std::string(subkey), std::string(name)});
        if (found == numbers.end()) return std::nullopt;
        return found->second;
    }
    // Gathers the rest of each key under "subkey\" from both maps, sorted and without duplicates.
    // For example, "Servers" with keys "Servers\9" and "Servers\notes" gives {"9", "notes"}.
    std::vector<std::string> Subkeys(std::string_view subkey) const override {
        std::set<std::string> below;
        const std::string prefix = std::string(subkey) + "\\";
        const auto take = [&](const std::string& key) {
            if (key.compare(0, prefix.size(), prefix) == 0) below.insert(key.substr(prefix.size()));
        };
        for (const auto& entry : strings) take(entry.first.first);
        for (const auto& entry : numbers) take(entry.first.first);
        return {below.begin(), below.end()};
    }
    // A value with text goes to strings and any other to numbers; a later value for the same pair
    // overwrites the earlier one.
    void Write(const std::vector<StoredValue>& values) {
        for (const StoredValue& value : values) {
            if (value.text) {
                strings[{value.subkey, value.name}] = *value.text;
            } else {
                numbers[{value.subkey, value.name}] = value.number;
            }
        }
    }

    std::map<std::pair<std::string, std::string>, std::string> strings;
    std::map<std::pair<std::string, std::string>, std::int32_t> numbers;
};

// An empty store still reads as one server with interval 120 and port 25. Root values then fill
// that entry, and an Interval of 0 is kept rather than replaced by the default.
TEST(ServerSettingsLayoutTest, OlderSettingsAreTheConsolesOwnServer) {
    TableValues stored;
    EXPECT_EQ(ReadServerList(stored).size(), 1u);
    EXPECT_EQ(ReadServerList(stored)[0].interval, 120);
    EXPECT_EQ(ReadServerList(stored)[0].port, 25);

    stored.strings[{"", "SMTP"}] = "mail.example";
    stored.numbers[{"", "Interval"}] = 0;
    const std::vector<ServerEntry> servers = ReadServerList(stored);
    ASSERT_EQ(servers.size(), 1u);
    EXPECT_EQ(servers[0].address, "mail.example");
    EXPECT_EQ(servers[0].interval, 0);
    EXPECT_TRUE(servers[0].monitoring);
    EXPECT_NE(servers[0].id, 0u);
}

// AssignServerIds leaves the 9 alone and gives the two zero ids 10 and 11. The first server is
// stored in root values such as "SMTP", and the others under "Servers\<id>".
TEST(ServerSettingsLayoutTest, ListsWrittenReadBackInTheirOrderAndTheSettingsDialogWins) {
    std::vector<ServerEntry> servers(3);
    servers[0].address = "127.0.0.1";
    servers[1].name = "b";
    servers[1].address = "127.0.0.2";
    servers[1].port = 2525;
    servers[1].id = 9;  // ids stay, whatever the order
    servers[2].name = "c";
    servers[2].address = "127.0.0.3";
    servers[2].monitoring = false;
    servers[2].interval = 30;
    AssignServerIds(servers);
    EXPECT_EQ(servers[0].id, 10u);
    EXPECT_EQ(servers[2].id, 11u);

    TableValues stored;
    stored.Write(ServerListValues(servers));
    EXPECT_EQ(stored.strings.at({"", "SMTP"}), "127.0.0.1");
    EXPECT_EQ(stored.strings.at({"Servers\\9", "Name"}), "b");
    EXPECT_EQ(ReadServerList(stored), servers);

    // The settings dialog of one server writes "SMTP" and "Interval" only.
    stored.strings[{"", "SMTP"}] = "127.0.0.9";
    // Root values written after the list win for the first server only; the second entry still
    // equals what was written.
    stored.numbers[{"", "Interval"}] = 5;
    const std::vector<ServerEntry> read = ReadServerList(stored);
    EXPECT_EQ(read[0].address, "127.0.0.9");
    EXPECT_EQ(read[0].interval, 5);
    EXPECT_EQ(read[1], servers[1]);

    // A stray subkey is not a server.
    stored.strings[{"Servers\\notes", "Name"}] = "x";
    // The "notes" subkey holds a Name but is not counted, so the list stays at three.
    EXPECT_EQ(ReadServerList(stored).size(), 3u);
}

}  // namespace
}  // namespace pelorin::testing
