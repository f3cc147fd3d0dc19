#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace pelorin::refserver {

// A connection that has not logged in yet. Ids grow with each connection, so the smallest id
// is the one that has waited longest.
struct Waiter {
    std::uint64_t id = 0;
    std::string address;
};

struct PlaceLimits {
    std::size_t maxHeld = 0;               // every connection the server holds
    std::size_t maxWaitingPerAddress = 0;  // those not logged in, from one address
};

struct PlaceDecision {
    enum class Kind { kAdmit, kDisplace, kRefuse };
    Kind kind = Kind::kAdmit;
    std::uint64_t displaced = 0;  // with kDisplace: the waiter that gives up its place
};

// Whether a newcomer from `address` gets a place while `held` connections are held and
// `waiting` of them have not logged in. A newcomer always gets one unless every place is held
// by connections that have logged in: before a login nothing tells the administrator from a
// client that will never log in, so refusing newcomers would let such clients keep him out
// by reconnecting. The place given up is the longest waiter's, taken from the newcomer's own
// address when it already holds its share, otherwise from the address that holds most places
// (the newcomer counted with its own), so that one address's churn never costs another's
// waiters their places.
PlaceDecision DecidePlace(const std::vector<Waiter>& waiting, std::size_t held,
                          const std::string& address, const PlaceLimits& limits);

}  // namespace pelorin::refserver
