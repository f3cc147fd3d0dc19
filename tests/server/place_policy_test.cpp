// Whose place a newcomer takes: the policy alone, on made-up connections.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "place_policy.h"

namespace pelorin::testing {
namespace {

using refserver::PlaceDecision;
using Kind = PlaceDecision::Kind;

struct PlaceCase {
    const char* what;
    std::vector<refserver::Waiter> waiting;  // ids: smaller is older
    std::size_t held;
    std::string newcomer;
    Kind kind;
    std::uint64_t displaced;
};

TEST(PlacePolicy, ANewcomerAlwaysGetsAPlaceUnlessAllAreLoggedIn) {
    const refserver::PlaceLimits limits{6, 3};
    const std::vector<PlaceCase> cases = {
        {"room left", {{1, "a"}, {2, "b"}}, 2, "a", Kind::kAdmit, 0},
        {"room left, but the address holds its share: its own oldest goes, however young",
         {{1, "b"}, {2, "a"}, {3, "a"}, {4, "a"}},
         4,
         "a",
         Kind::kDisplace,
         2},
        {"full: the address that holds most gives its oldest, not the oldest overall",
         {{1, "c"}, {2, "b"}, {3, "b"}, {4, "b"}, {5, "d"}, {6, "d"}},
         6,
         "a",
         Kind::kDisplace,
         2},
        {"full: the newcomer's own address counts with the newcomer and wins a tie",
         {{1, "b"}, {2, "b"}, {3, "a"}, {4, "c"}, {5, "c"}, {6, "d"}},
         6,
         "a",
         Kind::kDisplace,
         3},
        {"full: between other addresses of equal share, the older waiter goes",
         {{4, "b"}, {2, "c"}, {3, "d"}, {5, "e"}, {6, "f"}, {7, "g"}},
         6,
         "a",
         Kind::kDisplace,
         2},
        {"full of logged-in connections and closing ones: refused", {}, 6, "a", Kind::kRefuse, 0},
        {"full, one waiter left among logged-in ones: it goes", {{9, "a"}}, 6, "a",
         Kind::kDisplace, 9},
    };
    for (const auto& c : cases) {
        const PlaceDecision decision = refserver::DecidePlace(c.waiting, c.held, c.newcomer, limits);
        EXPECT_EQ(decision.kind, c.kind) << c.what;
        EXPECT_EQ(decision.displaced, c.displaced) << c.what;
    }
}

// The administrator's connection among churners of his own address: a newcomer from there takes
// the place of the longest waiter, so his young connection lasts as many arrivals as the
// address has places; from other addresses nothing takes it while they hold more.
TEST(PlacePolicy, AYoungWaiterOutlastsChurnUntilItIsTheOldest) {
    const refserver::PlaceLimits limits{8, 4};
    std::vector<refserver::Waiter> waiting = {{1, "a"}, {2, "a"}, {3, "a"}, {4, "b"},
                                              {5, "b"}, {6, "b"}, {7, "b"}};
    const std::uint64_t admin = 8;
    waiting.push_back({admin, "a"});
    std::uint64_t next = 9;
    int arrivalsFromA = 0;
    for (bool adminLeft = false; !adminLeft && arrivalsFromA < 10;) {
        // One arrival from each address in turn.
        for (const std::string address : {"b", "a"}) {
            const auto decision = refserver::DecidePlace(waiting, waiting.size(), address, limits);
            ASSERT_EQ(decision.kind, Kind::kDisplace);
            if (decision.displaced == admin) {
                adminLeft = true;
                EXPECT_EQ(address, "a") << "only his own address's churn may reach him";
                break;
            }
            std::erase_if(waiting, [&](const auto& w) { return w.id == decision.displaced; });
            waiting.push_back({next++, address});
            if (address == "a") ++arrivalsFromA;
        }
    }
    EXPECT_EQ(arrivalsFromA, 3) << "he outlasts the three older waiters of his address";
}

}  // namespace
}  // namespace pelorin::testing
