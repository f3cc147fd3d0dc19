/*
 * Decides whether a new connection gets a place by grouping the waiters that have not logged in by
 * address, with each address's count and smallest (oldest) id. A full share at the newcomer's own
 * address displaces that address's oldest waiter even when there is room. Otherwise the newcomer
 * is admitted while room remains, refused when no held place belongs to a waiter, and else the
 * address holding most gives up its oldest waiter.
 */
#include "place_policy.h"

#include <map>

namespace pelorin::refserver {
namespace {

struct Holding {
    std::size_t count = 0;
    std::uint64_t oldest = 0;
};

PlaceDecision Displacing(std::uint64_t id) {
    return {PlaceDecision::Kind::kDisplace, id};
}

}  // namespace

PlaceDecision DecidePlace(const std::vector<Waiter>& waiting, std::size_t held,
                          const std::string& address, const PlaceLimits& limits) {
    std::map<std::string, Holding> holdings;
    for (const auto& waiter : waiting) {
        Holding& holding = holdings[waiter.address];
        // oldest means something only once count is non-zero, so the address's first waiter sets
        // it whatever its id.
        if (holding.count == 0 || waiter.id < holding.oldest) holding.oldest = waiter.id;
        ++holding.count;
    }
    const auto own = holdings.find(address);
    const std::size_t ownCount = own == holdings.end() ? 0 : own->second.count;
    if (ownCount > 0 && ownCount >= limits.maxWaitingPerAddress) {
        return Displacing(own->second.oldest);
    }
    if (held < limits.maxHeld) return {};
    if (holdings.empty()) return {PlaceDecision::Kind::kRefuse, 0};

    // The newcomer's address, counted with the newcomer, wins a tie: a newcomer does not
    // take the place of another address's waiter when its own holds as many.
    const Holding* chosen = nullptr;
    std::size_t chosenCount = 0;
    // Example: the own address has 2 waiters and counts as 3; another address with 3 loses the
    // tie, one with 4 is chosen.
    if (ownCount > 0) {
        chosen = &own->second;
        chosenCount = ownCount + 1;
    }
    for (const auto& [name, holding] : holdings) {
        if (name == address) continue;
        const bool more = holding.count > chosenCount;
        // Ties between other addresses arise only when the newcomer's own has none; the smaller
        // oldest id wins, so the map's alphabetical order does not decide.
        const bool olderTie = holding.count == chosenCount && chosen != nullptr &&
                              ownCount == 0 && holding.oldest < chosen->oldest;
        if (chosen == nullptr || more || olderTie) {
            chosen = &holding;
            chosenCount = holding.count;
        }
    }
    return Displacing(chosen->oldest);
}

}  // namespace pelorin::refserver
