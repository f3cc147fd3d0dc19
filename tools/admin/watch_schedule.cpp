/*
 * Keeps a probe schedule on a fixed grid. Started measures how far behind its due slot a probe
 * began, and Finished moves the due slot past the probe's end, counting the slots it overlapped.
 */
#include "watch_schedule.h"

namespace pelorin::admin {

WatchSchedule::WatchSchedule(Clock::time_point start, Clock::duration interval)
    : interval(interval), due(start) {}

WatchSchedule::Clock::duration WatchSchedule::Started(Clock::time_point now) {
    return now > due ? now - due : Clock::duration::zero();
}

void WatchSchedule::Finished(Clock::time_point now) {
    Clock::time_point next = due + interval;
    if (now > next) {
        // Whole slots missed, then the one after them.
        const auto missed = (now - next + interval - Clock::duration(1)) / interval;
        next += missed * interval;
        skipped += static_cast<std::uint64_t>(missed);
    }
    due = next;
}

}  // namespace pelorin::admin
