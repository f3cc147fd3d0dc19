#pragma once

#include <chrono>
#include <cstdint>

namespace pelorin {

// A run from an account file sends one command a row; a mail server takes them one at a time
// and other clients share it, so the pace is kept gentle unless asked otherwise.
inline constexpr unsigned kDefaultBulkRate = 10;
// Commands per second at most: each is a connection of its own, and a faster stream of them
// is a flood to the server, not administration.
inline constexpr unsigned kMaxBulkRate = 1000;

// Spaces the starts of a run's commands at the rate asked for: each start is due one interval
// after the one before it, so a slow reply does not make the next command wait twice.
class BulkPacer {
public:
    explicit BulkPacer(unsigned perSecond);
    // Milliseconds to wait before the next command may start; 0 for the first one and when
    // the run is behind.
    std::uint32_t WaitBeforeNext();

private:
    std::chrono::steady_clock::duration interval;
    std::chrono::steady_clock::time_point next{};
    bool started = false;
};

}  // namespace pelorin
