#include "console/admin_command_rules.h"
#include "console/monitor_schedule.h"

#include <gtest/gtest.h>

namespace pelorin {
namespace {

TEST(MonitorSchedule, CountsDownFromTheIntervalAndProbesOnTheTickAfterOne) {
    MonitorSchedule schedule;
    schedule.interval = 120;
    schedule.countdown = 120;

    auto first = schedule.OnTick("mail.example", false);
    EXPECT_EQ(first.statusText, "距離下次連線測試還有 120 秒...");
    EXPECT_FALSE(first.startProbe);
    for (int shown = 119; shown >= 1; --shown) {
        auto tick = schedule.OnTick("mail.example", false);
        ASSERT_EQ(tick.statusText, CountdownText(shown));
        ASSERT_FALSE(tick.startProbe);
    }
    auto probe = schedule.OnTick("mail.example", false);  // the 121st tick
    EXPECT_EQ(probe.statusText, "正在與郵件主機連線...");
    EXPECT_TRUE(probe.startProbe);

    schedule.Restart();
    EXPECT_EQ(schedule.OnTick("mail.example", false).statusText, CountdownText(120));
}

TEST(MonitorSchedule, WithoutAServerOnlyTheTextIsSetAndTheCountStands) {
    MonitorSchedule schedule;
    schedule.countdown = 0;
    for (int i = 0; i < 3; ++i) {
        auto tick = schedule.OnTick("", false);
        EXPECT_EQ(tick.statusText, "未指定郵件主機位址...");
        EXPECT_FALSE(tick.startProbe);
        EXPECT_FALSE(tick.countdownMoved);
    }
    EXPECT_EQ(schedule.countdown, 0);
}

TEST(MonitorSchedule, ACountThatRunsOutDuringARunningSessionWaitsForTheNextTick) {
    MonitorSchedule schedule;
    schedule.countdown = 0;
    EXPECT_FALSE(schedule.OnTick("10.0.0.1", true).startProbe);
    EXPECT_EQ(schedule.countdown, 0);
    EXPECT_TRUE(schedule.OnTick("10.0.0.1", false).startProbe);
}

TEST(MonitorSchedule, AnIntervalOfZeroSwitchesTheTimerOff) {
    MonitorSchedule schedule;
    schedule.interval = 0;
    EXPECT_FALSE(schedule.TimerWanted());
    schedule.interval = -5;
    EXPECT_TRUE(schedule.TimerWanted()) << "no range check: a negative interval still ticks";
}

TEST(CompleteRecipient, AppendsTheServerOnlyWhenThereIsNoAtSign) {
    EXPECT_EQ(CompleteRecipient("admin", "mail.example"), "admin@mail.example");
    EXPECT_EQ(CompleteRecipient("admin@other", "mail.example"), "admin@other");
    EXPECT_EQ(CompleteRecipient("@", "mail.example"), "@");
    EXPECT_EQ(CompleteRecipient("管理者", "127.0.0.25"), "管理者@127.0.0.25");
}

}  // namespace
}  // namespace pelorin
