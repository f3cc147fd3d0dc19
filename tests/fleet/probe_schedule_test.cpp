#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <vector>

#include "fleet/probe_schedule.h"

namespace pelorin {
namespace {

using std::chrono::seconds;
using Ids = std::vector<std::uint32_t>;

ServerEntry Server(std::uint32_t id, std::int32_t interval, bool monitoring = true) {
    ServerEntry entry;
    entry.id = id;
    entry.name = "s" + std::to_string(id);
    entry.address = "127.0.0.1";
    entry.interval = interval;
    entry.monitoring = monitoring;
    return entry;
}

class ProbeScheduleTest : public ::testing::Test {
protected:
    // The fake clock.
    ProbeSchedule::Clock::time_point At(int second) const { return start + seconds(second); }

    const ProbeSchedule::Clock::time_point start = ProbeSchedule::Clock::time_point(seconds(5000));
    ProbeSchedule schedule;
};

TEST_F(ProbeScheduleTest, EachServerOnItsOwnIntervalAFullIntervalAfterItsLastProbeEnded) {
    schedule.Sync({Server(1, 10), Server(2, 25)}, At(0));
    EXPECT_EQ(schedule.TakeDue(At(9)), Ids{});
    EXPECT_EQ(*schedule.Left(1, At(9)), seconds(1));
    EXPECT_EQ(schedule.TakeDue(At(10)), Ids{1});
    EXPECT_TRUE(schedule.Running(1));
    EXPECT_FALSE(schedule.Left(1, At(10)));
    // Its probe runs for 7 s: the next is due 10 s after it ended, not on a grid.
    schedule.Finished(1, At(17));
    EXPECT_EQ(schedule.TakeDue(At(26)), Ids{2});
    EXPECT_EQ(schedule.TakeDue(At(27)), Ids{1});
    // Late ticks (the window was busy) probe once, not once for every interval missed.
    schedule.Finished(1, At(27));
    schedule.Finished(2, At(27));
    EXPECT_EQ(schedule.TakeDue(At(500)), (Ids{1, 2}));
    EXPECT_EQ(schedule.TakeDue(At(501)), Ids{});
}

TEST_F(ProbeScheduleTest, NoSecondProbeOfAServerWhileItsProbeRuns) {
    schedule.Sync({Server(1, 10), Server(2, 10)}, At(0));
    EXPECT_EQ(schedule.TakeDue(At(10)), (Ids{1, 2}));
    schedule.Finished(2, At(11));
    // Server 1 does not answer: its probe is still running long after it would be due again,
    // while server 2 goes on.
    EXPECT_EQ(schedule.TakeDue(At(21)), Ids{2});
    EXPECT_FALSE(schedule.TakeNow(1));
    schedule.Finished(2, At(22));
    EXPECT_TRUE(schedule.TakeNow(2));
    EXPECT_FALSE(schedule.TakeNow(2));
    EXPECT_FALSE(schedule.TakeNow(99));
}

TEST_F(ProbeScheduleTest, AProbeByHandRestartsTheCountAndWorksWhenNotWatched) {
    schedule.Sync({Server(1, 60), Server(2, 60, false), Server(3, 0), Server(4, -1)}, At(0));
    ASSERT_TRUE(schedule.TakeNow(1));
    schedule.Finished(1, At(50));
    EXPECT_EQ(schedule.TakeDue(At(60)), Ids{});
    EXPECT_EQ(schedule.TakeDue(At(110)), Ids{1});

    // Not watched: never due, no countdown, but a click still probes.
    EXPECT_EQ(schedule.TakeDue(At(100000)), Ids{});
    for (std::uint32_t id : {2u, 3u, 4u}) {
        EXPECT_FALSE(schedule.Left(id, At(0))) << id;
        EXPECT_TRUE(schedule.TakeNow(id)) << id;
        schedule.Finished(id, At(1));
    }
    EXPECT_EQ(schedule.TakeDue(At(200000)), Ids{});
}

TEST_F(ProbeScheduleTest, SyncRestartsOnlyTheCountsThatChanged) {
    ServerEntry renamed = Server(1, 10);
    schedule.Sync({renamed, Server(2, 10), Server(3, 10)}, At(0));
    renamed.name = "new name";
    renamed.address = "::1";
    ServerEntry fasterTwo = Server(2, 4);
    ServerEntry offThree = Server(3, 10, false);
    schedule.Sync({Server(5, 3), renamed, fasterTwo, offThree}, At(6));
    // 1 keeps its count; 2 starts its new interval from the change; 5 is new.
    EXPECT_EQ(schedule.TakeDue(At(9)), Ids{5});
    EXPECT_EQ(schedule.TakeDue(At(10)), (Ids{1, 2}));

    // Switched on again: a full interval from then.
    offThree.monitoring = true;
    schedule.Sync({Server(5, 3), renamed, fasterTwo, offThree}, At(100));
    EXPECT_EQ(*schedule.Left(3, At(100)), seconds(10));

    // A server that left while its probe ran: its end is ignored, and it is never due again.
    schedule.Sync({offThree}, At(101));
    schedule.Finished(1, At(102));
    EXPECT_FALSE(schedule.Running(1));
    EXPECT_EQ(schedule.TakeDue(At(1000)), Ids{3});
}

}  // namespace
}  // namespace pelorin
