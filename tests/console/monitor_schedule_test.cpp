/*
 * Tests the connection monitor's schedule without any window. AdvanceMonitor takes the countdown
 * by reference and returns, for one timer tick, the status text, whether a probe starts and
 * whether the count moved. MonitorSwitchedOn and MonitorOffReason sort an interval into on, or
 * into one reason for being off. The cases pin a full countdown, the empty-server case, a tick
 * during a running session and negative counts.
 */
#include "console/monitor_schedule.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

namespace pelorin {
namespace {

TEST(AdvanceMonitor, CountsDownFromTheIntervalAndProbesOnTheTickAfterOne) {
    std::int32_t countdown = 120;
    const auto first = AdvanceMonitor(countdown, "mail.example", false);
    EXPECT_EQ(first.statusText, "距離下次連線測試還有 120 秒...");
    EXPECT_FALSE(first.startProbe);
    // Each tick shows the count and then lowers it: 120, 119, … 1. After 120 ticks it is 0.
    for (int shown = 119; shown >= 1; --shown) {
        const auto tick = AdvanceMonitor(countdown, "mail.example", false);
        ASSERT_EQ(tick.statusText, CountdownText(shown));
        ASSERT_FALSE(tick.startProbe);
    }
    // Seeing 0, this tick probes instead of counting, and it leaves the count at 0.
    const auto probe = AdvanceMonitor(countdown, "mail.example", false);  // the 121st tick
    EXPECT_EQ(probe.statusText, "正在與郵件主機連線...");
    EXPECT_TRUE(probe.startProbe);
    EXPECT_EQ(countdown, 0);
}

TEST(AdvanceMonitor, WithoutAServerOnlyTheTextIsSetAndTheCountStands) {
    for (std::int32_t start : {0, 37}) {
        std::int32_t countdown = start;
        for (int i = 0; i < 3; ++i) {
            // An empty server name is checked first: the count is neither shown nor lowered, even
            // at 0.
            const auto tick = AdvanceMonitor(countdown, "", false);
            EXPECT_EQ(tick.statusText, "未指定郵件主機位址...");
            EXPECT_FALSE(tick.startProbe);
            EXPECT_FALSE(tick.countdownMoved);
        }
        EXPECT_EQ(countdown, start);
    }
}

TEST(AdvanceMonitor, ACountThatRunsOutDuringARunningSessionWaitsForTheNextTick) {
    std::int32_t countdown = 0;
    // True means a session is running: a count of 0 is neither probed nor lowered, so the probe
    // waits for the first idle tick.
    EXPECT_FALSE(AdvanceMonitor(countdown, "127.0.0.25", true).startProbe);
    EXPECT_EQ(countdown, 0);
    EXPECT_TRUE(AdvanceMonitor(countdown, "127.0.0.25", false).startProbe);
}

TEST(AdvanceMonitor, ANegativeCountKeepsFallingAndNeverProbes) {
    std::int32_t countdown = -5;
    // -5 is shown and then lowered to -6. A negative count moves away from the 0 that triggers a
    // probe.
    const auto tick = AdvanceMonitor(countdown, "127.0.0.25", false);
    EXPECT_EQ(tick.statusText, "距離下次連線測試還有 -5 秒...");
    EXPECT_FALSE(tick.startProbe);
    EXPECT_EQ(countdown, -6);
}

TEST(MonitorSwitch, OnlyAPositiveIntervalRunsAndEveryOtherOneSaysWhyItIsOff) {
    struct Case {
        std::int32_t interval;
        bool on;
        MonitorOff off;
    };
    // Only 0 means switched off. Any negative value, down to INT32_MIN, gets its own reason and
    // text.
    const Case cases[] = {
        {120, true, MonitorOff::kNo},
        {1, true, MonitorOff::kNo},
        {0, false, MonitorOff::kSwitchedOff},
        {-1, false, MonitorOff::kNegativeInterval},
        {INT32_MIN, false, MonitorOff::kNegativeInterval},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(MonitorSwitchedOn(c.interval), c.on) << c.interval;
        EXPECT_EQ(MonitorOffReason(c.interval), c.off) << c.interval;
    }
    EXPECT_STREQ(kNegativeIntervalText, "監控間隔小於 0，自動監控已關閉");
}

}  // namespace
}  // namespace pelorin
