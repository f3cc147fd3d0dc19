// watch's schedule on a fake clock: due times on the interval's grid, whatever the probes do.
#include <gtest/gtest.h>

#include <vector>

#include "watch_schedule.h"

namespace pelorin::admin {
namespace {

using Clock = WatchSchedule::Clock;
using std::chrono::milliseconds;

TEST(WatchSchedule, ProbesFollowTheGridThroughSlowLateAndHangingProbes) {
    struct Probe {
        // Offsets in milliseconds from the schedule's start; startMs is when Started is called and
        // endMs when Finished is.
        int startMs;  // when the probe started, on the fake clock
        int endMs;
        int latenessMs;  // what Started reports
        int nextDueMs;   // Due() after Finished
        // The running total from Skipped(), not a count for this probe alone: in the hang case it
        // reads 10 after both probes.
        unsigned skipped;
    };
    struct Case {
        const char* name;
        int intervalMs;
        std::vector<Probe> probes;
    };
    // Worked case: interval 2000, due 2000, started at 7500 gives lateness 5500; ending at 7600
    // leaves 8000 as the next slot, and 4000 and 6000 are counted skipped.
    for (const Case& c : std::vector<Case>{
             {"quick probes keep to the grid, not to their ends",
              5000,
              {{0, 12, 0, 5000, 0}, {5000, 5300, 0, 10000, 0}, {10000, 10001, 0, 15000, 0}}},
             {"a late start is reported and does not move the grid",
              5000,
              {{0, 10, 0, 5000, 0}, {5700, 5800, 700, 10000, 0}, {10000, 10010, 0, 15000, 0}}},
             {"a probe longer than the interval takes the slots it overlapped",
              5000,
              {{0, 10001, 0, 15000, 2}, {15000, 15010, 0, 20000, 2}}},
             {"a probe that ends on a slot leaves that slot due",
              5000,
              {{0, 10000, 0, 10000, 1}, {10000, 10002, 0, 15000, 1}}},
             {"a probe ending exactly at its next slot skips nothing",
              1000,
              {{0, 1000, 0, 1000, 0}}},
             {"a hang of the 10 s limit on a 1 s interval",
              1000,
              {{0, 10004, 0, 11000, 10}, {11000, 11003, 0, 12000, 10}}},
             {"a very late start, past its next slots, still finds the next one after its end",
              2000,
              {{0, 5, 0, 2000, 0}, {7500, 7600, 5500, 8000, 2}}},
         }) {
        SCOPED_TRACE(c.name);
        // All expected times are offsets from this point, an hour past the clock's epoch.
        const Clock::time_point start{std::chrono::hours(1)};
        WatchSchedule schedule(start, milliseconds(c.intervalMs));
        // A fresh schedule is due at once, at its start.
        EXPECT_EQ(schedule.Due(), start);
        for (const Probe& probe : c.probes) {
            // Lateness is the start minus the time Due() gave, e.g. 5700 - 5000 = 700.
            EXPECT_EQ(schedule.Started(start + milliseconds(probe.startMs)),
                      milliseconds(probe.latenessMs));
            schedule.Finished(start + milliseconds(probe.endMs));
            EXPECT_EQ(schedule.Due(), start + milliseconds(probe.nextDueMs));
            EXPECT_EQ(schedule.Skipped(), probe.skipped);
        }
    }
}

}  // namespace
}  // namespace pelorin::admin
