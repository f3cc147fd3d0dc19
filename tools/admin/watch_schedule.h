#pragma once

#include <chrono>
#include <cstdint>

namespace pelorin::admin {

// When one server's probes are due: every interval from the start, on a fixed grid, so that a
// slow probe does not push the later ones back. A probe that outlasts its interval takes the
// slots it overlapped; the next one is due at the first slot after it ended. Plain arithmetic
// on the caller's clock, so a fake clock can drive it.
class WatchSchedule {
public:
    using Clock = std::chrono::steady_clock;

    WatchSchedule(Clock::time_point start, Clock::duration interval);

    Clock::time_point Due() const { return due; }
    // A probe started at now, due at Due(): how late it is (zero when it was not late).
    Clock::duration Started(Clock::time_point now);
    // The probe that started last ended at now: the next one is due at the first slot that is
    // not before now.
    void Finished(Clock::time_point now);
    // Slots passed over because a probe was still running at their time.
    std::uint64_t Skipped() const { return skipped; }

private:
    Clock::duration interval;
    Clock::time_point due;
    std::uint64_t skipped = 0;
};

}  // namespace pelorin::admin
