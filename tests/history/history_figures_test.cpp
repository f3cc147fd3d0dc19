/*
 * Checks the figures computed from a vector of HistoryRecord: the up share of a span, outage
 * intervals, round-trip buckets and local time text. In these tests a probe with reason 0 is up
 * and one with any other reason is down. Alarm, reminder and recovered records mark outage state.
 * Each test's expected numbers follow from the records it lists.
 */
#include "history/history_figures.h"

#include <gtest/gtest.h>

namespace pelorin::testing {
namespace {

// Only the fields the figures read are set; the rest keep HistoryRecord's defaults.
HistoryRecord Record(std::int64_t timeMs, HistoryKind kind, std::uint8_t reason = 0, std::uint32_t totalMs = 0) {
    HistoryRecord record;
    record.kind = kind;
    record.timeMs = timeMs;
    record.reason = reason;
    record.totalMs = totalMs;
    return record;
}

// Up and Down differ only in reason and round trip: Up has reason 0 and a round trip, Down a
// nonzero reason and totalMs 0.
HistoryRecord Up(std::int64_t t, std::uint32_t ms = 3) { return Record(t, HistoryKind::kProbe, 0, ms); }
HistoryRecord Down(std::int64_t t, std::uint8_t reason = 4) { return Record(t, HistoryKind::kProbe, reason); }

TEST(HistoryFiguresTest, UpShareCountsProbesOnlyAndAnUnwatchedSpanHasNone) {
    const std::vector<HistoryRecord> records = {Up(0), Up(10), Down(20), Record(20, HistoryKind::kAlarm),
                                                Up(30), Record(30, HistoryKind::kRecovered)};
    // Over [0,40) the probes are Up 0, Up 10, Down 20 and Up 30: 3 of 4 up gives 75, and the alarm
    // and recovered records are not counted.
    EXPECT_DOUBLE_EQ(*UpPercent(records, 0, 40), 75.0);
    // Span [20,30) holds only Down 20, giving 0 of 1; if the end were included, Up 30 would make
    // it 50.
    EXPECT_DOUBLE_EQ(*UpPercent(records, 20, 30), 0.0);
    // No probe falls in [40,100), so there is no share at all rather than 0.
    EXPECT_FALSE(UpPercent(records, 40, 100));
}

TEST(HistoryFiguresTest, OutagesRunFromTheFirstFailureToTheRecovery) {
    // Two in a row before the alarm: the outage starts at the first of them, with its reason.
    const std::vector<HistoryRecord> records = {
        Up(0),   Down(5, 7), Up(10),  // a single failure forgiven: no outage
        Down(15, 4), Down(20, 9), Record(20, HistoryKind::kAlarm), Record(80, HistoryKind::kReminder),
        Down(85), Up(90), Up(95), Record(95, HistoryKind::kRecovered),
        Record(100, HistoryKind::kAlarm),  // an alarm with no probe before it in the span
    };
    const std::vector<Outage> outages = Outages(records);
    ASSERT_EQ(outages.size(), 2u);
    // The first outage starts at Down 15, the first of the two failures before the alarm at 20. It
    // ends at the recovered record at 95 and carries Down 15's reason 4. Down 85 inside it starts
    // nothing new.
    EXPECT_EQ(outages[0].startMs, 15);
    EXPECT_EQ(outages[0].endMs, 95);
    EXPECT_EQ(outages[0].firstReason, 4);
    // The lone alarm at 100 starts its own outage at its own time and, with no recovery after it,
    // has no end.
    EXPECT_EQ(outages[1].startMs, 100);
    EXPECT_FALSE(outages[1].endMs);
}

TEST(HistoryFiguresTest, RoundTripBucketsHoldMinimumMedianMaximumAndGaps) {
    const std::vector<HistoryRecord> records = {Up(0, 5), Up(1, 1), Up(2, 9), Down(3), Up(25, 4)};
    const std::vector<RoundTripBucket> buckets = RoundTripBuckets(records, 0, 30, 10);
    ASSERT_EQ(buckets.size(), 3u);
    // Bucket [0,10) holds round trips 5, 1 and 9, while Down 3 is left out: 3 probes, minimum 1,
    // median 5, maximum 9.
    EXPECT_EQ(buckets[0].probes, 3u);
    EXPECT_EQ(buckets[0].minMs, 1u);
    EXPECT_EQ(buckets[0].medianMs, 5u);
    EXPECT_EQ(buckets[0].maxMs, 9u);
    EXPECT_EQ(buckets[1].probes, 0u);  // a gap: nothing probed
    // Bucket [20,30) holds only Up 25 with 4 ms, so its median is 4.
    EXPECT_EQ(buckets[2].startMs, 20);
    EXPECT_EQ(buckets[2].medianMs, 4u);
    EXPECT_TRUE(RoundTripBuckets(records, 0, 1000000, 1).empty());  // beyond kMaxChartBuckets
}

TEST(HistoryFiguresTest, LocalTimesCarryTheirOffset) {
    const std::int64_t t = 1796890509000;  // 2026-12-10T08:15:09Z
    // An offset of 480 minutes adds eight hours; -570 subtracts nine and a half, which crosses
    // back into the previous day.
    EXPECT_EQ(IsoLocalTime(t, 480), "2026-12-10T16:15:09+08:00");
    EXPECT_EQ(IsoLocalTime(t, -570), "2026-12-09T22:45:09-09:30");
    EXPECT_EQ(IsoLocalTime(t, 0), "2026-12-10T08:15:09+00:00");
}

}  // namespace
}  // namespace pelorin::testing
