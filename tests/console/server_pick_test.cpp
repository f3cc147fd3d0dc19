/*
 * Tests how the console picks a server. A name finds a server only on a whole match without regard
 * to case, and a nameless server answers to its address. A pick stays on the same server id while
 * the list changes. A server's place is shown as address and port. The server switch is read from
 * the start arguments.
 */
#include "console/server_pick.h"

#include <gtest/gtest.h>

namespace pelorin {
namespace {

// The ids 7, 3 and 9 differ from the positions 0, 1 and 2, so the tests can tell an id from an
// index.
std::vector<ServerEntry> Fleet() {
    // The first server has no name: it goes by its address.
    return {{7, "", "mail.example", 25},
            {3, "Head Office", "10.0.0.5", 2525},
            {9, "tunnel", "::1", 25}};
}

TEST(ServerPick, FindsAServerByNameAsTheListComparesNames) {
    const struct {
        const char* name;
        std::optional<std::size_t> found;
    } cases[] = {
        {"head office", 1},
        {"HEAD OFFICE", 1},
        {"Tunnel", 2},
        {"mail.example", 0},
        {"head", std::nullopt},
        {"", std::nullopt},
        {"head office ", std::nullopt},
    };
    for (const auto& c : cases) EXPECT_EQ(FindServerByName(Fleet(), c.name), c.found) << c.name;
    // A first server with no address yet does not answer to an empty name.
    EXPECT_EQ(FindServerByName({{0, "", "", 25}, {1, "b", "x", 25}}, ""), std::nullopt);
}

TEST(ServerPick, APickFollowsItsServerThroughChangesOfTheList) {
    std::vector<ServerEntry> servers = Fleet();
    EXPECT_EQ(KeepPick(servers, 9), 2u);
    std::swap(servers[1], servers[2]);
    EXPECT_EQ(KeepPick(servers, 9), 1u) << "reordered";
    servers.erase(servers.begin() + 1);
    // After the swap the order is 7, 9, 3, so erasing position 1 drops id 9 and the pick returns
    // to position 0.
    EXPECT_EQ(KeepPick(servers, 9), 0u) << "removed: back to the first";
    EXPECT_EQ(KeepPick(servers, 0), 0u);
}

TEST(ServerPick, ThePlaceShownIsAddressAndPort) {
    EXPECT_EQ(ServerPlace(Fleet()[1]), "10.0.0.5:2525");
    // The address ::1 is put in brackets so that its colons stay apart from the port.
    EXPECT_EQ(ServerPlace(Fleet()[2]), "[::1]:25");
}

TEST(ServerPick, TheServerSwitchOfTheCommandLine) {
    using Args = std::vector<std::string>;
    EXPECT_EQ(ParseStartArguments({}).serverName, std::nullopt);
    EXPECT_EQ(ParseStartArguments(Args{"/server", "head office"}).serverName, "head office");
    EXPECT_EQ(ParseStartArguments(Args{"-SERVER", "tunnel"}).serverName, "tunnel");
    // The value after the switch is taken, and the switch name matches without regard to case.
    EXPECT_EQ(ParseStartArguments(Args{"/other", "x", "/Server", "b"}).serverName, "b");
    EXPECT_EQ(ParseStartArguments(Args{"/server"}).serverName, "") << "named no server";
    EXPECT_EQ(ParseStartArguments(Args{"server", "x"}).serverName, std::nullopt);
}

}  // namespace
}  // namespace pelorin
