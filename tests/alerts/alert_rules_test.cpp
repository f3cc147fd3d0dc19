/*
 * Plays scripted probe sequences through AlertTracker and compares the events each OnProbe returns
 * with short texts built by Describe. A tracker keeps state across calls, so one script's steps go
 * to one tracker in time order, and each script gets a fresh tracker. Mute and maintenance windows
 * mark events quiet without dropping them. Acknowledge stops reminders until the server is next
 * up. InMaintenance is also checked directly against minute-of-week values.
 */
#include "alerts/alert_rules.h"

#include <gtest/gtest.h>

#include <string>

namespace pelorin::testing {
namespace {

using std::chrono::milliseconds;
using std::chrono::minutes;
using std::chrono::seconds;

// One probe of a script: at second `at`, 'u' up, 'd' down, 's' up and slow (900 ms), then the
// events it must give, as "alarm", "reminder", "recovered 60" (seconds down), "slow",
// "slow-over", each with "~" in front when quiet, joined by spaces.
struct Step {
    int at;
    char probe;
    const char* events;
};

// No events yield the empty string, matching steps written as "".
std::string Describe(const std::vector<AlertEvent>& events) {
    std::string text;
    for (const AlertEvent& event : events) {
        if (!text.empty()) text += ' ';
        if (event.quiet) text += '~';
        switch (event.kind) {
            case AlertKind::kAlarm: text += "alarm"; break;
            case AlertKind::kReminder: text += "reminder"; break;
            case AlertKind::kRecovered: text += "recovered " + std::to_string(event.downFor.count()); break;
            case AlertKind::kSlow: text += "slow"; break;
            case AlertKind::kSlowOver: text += "slow-over"; break;
        }
    }
    return text;
}

// Fixed base time well past the clock's epoch. Every probe and mute time is an offset from it, so
// downFor comes out as a plain count of seconds.
const AlertClock::time_point kStart = AlertClock::time_point{} + std::chrono::hours(24 * 365 * 50);

// Only 'd' is down. 's' is up with a 900 ms reply and anything else takes 3 ms. minuteOfWeek
// defaults to 0, which lies outside every window unless a test sets one.
ProbeOutcome Probe(int at, char kind, int minuteOfWeek = 0) {
    return {kStart + seconds(at), minuteOfWeek, kind != 'd', milliseconds(kind == 's' ? 900 : 3)};
}

// The script name and probe second are attached to each mismatch, so a failure names its exact
// step.
void Play(AlertTracker& tracker, const std::vector<Step>& steps, const char* name) {
    for (const Step& step : steps) {
        EXPECT_EQ(Describe(tracker.OnProbe(Probe(step.at, step.probe))), step.events)
            << name << ", probe at " << step.at << "s";
    }
}

TEST(AlertRulesTest, ScriptsOfProbesGiveTheirEvents) {
    struct Script {
        const char* name;
        AlertRules rules;
        std::vector<Step> steps;
    };
    // Down time counts from the first of the two failures, not from the alarm: 50 − 15 = 35. The
    // failure at 35 restarts the good streak, so 40, 45 and 50 are the three that bring the server
    // up.
    AlertRules twoAndThree;
    twoAndThree.failuresBeforeAlarm = 2;
    twoAndThree.successesBeforeUp = 3;
    // The reminder after 60 is due at 120. Probe 90 is too early and 125 is the first probe past
    // it. After the new alarm at 135, the next reminder is due at 195, so 180 stays silent.
    AlertRules reminding;
    reminding.reminderEvery = minutes(1);
    // The slow state outlives a failure. Slow at 20, down at 25 and fast at 30 gives "recovered 5
    // slow-over". Recovery is reported before the slowness change in the same probe.
    AlertRules slowness;
    slowness.slowAbove = milliseconds(500);
    const Script scripts[] = {
        {"defaults: the alarm at the first failure, up at the first good probe",
         {},
         {{0, 'u', ""}, {5, 'd', "alarm"}, {10, 'd', ""}, {15, 'u', "recovered 10"}, {20, 'u', ""}}},
        {"a first probe that fails alarms too", {}, {{0, 'd', "alarm"}, {5, 'u', "recovered 5"}}},
        {"two in a row: one failure is forgiven, two alarm; three good to be up",
         twoAndThree,
         {{0, 'u', ""}, {5, 'd', ""}, {10, 'u', ""}, {15, 'd', ""}, {20, 'd', "alarm"},
          {25, 'u', ""}, {30, 'u', ""}, {35, 'd', ""}, {40, 'u', ""}, {45, 'u', ""},
          {50, 'u', "recovered 35"}}},
        {"a reminder each minute while down, measured from the last",
         reminding,
         {{0, 'd', "alarm"}, {30, 'd', ""}, {60, 'd', "reminder"}, {90, 'd', ""}, {125, 'd', "reminder"},
          {130, 'u', "recovered 130"}, {135, 'd', "alarm"}, {180, 'd', ""}, {195, 'd', "reminder"}}},
        {"slowness warns once each way, and only while up",
         slowness,
         {{0, 's', "slow"}, {5, 's', ""}, {10, 'u', "slow-over"}, {15, 'd', "alarm"},
          {20, 's', "recovered 5 slow"}, {25, 'd', "alarm"}, {30, 'u', "recovered 5 slow-over"}}},
    };
    for (const Script& script : scripts) {
        // A fresh tracker per script keeps one script's streaks and timers out of the next.
        AlertTracker tracker(script.rules);
        Play(tracker, script.steps, script.name);
    }
}

TEST(AlertRulesTest, MutedAndMaintenanceEventsAreQuietButStillHappen) {
    AlertRules rules;
    rules.reminderEvery = minutes(1);
    AlertTracker tracker(rules);
    // Muting up to second 100 makes the alarm and the 60 s reminder quiet, while the reminder at
    // 120 is loud again. MutedUntil has a value only while the mute lasts.
    tracker.Mute(kStart + seconds(100));
    EXPECT_TRUE(tracker.MutedUntil(kStart).has_value());
    Play(tracker, {{0, 'd', "~alarm"}, {60, 'd', "~reminder"}, {120, 'd', "reminder"}}, "muted for 100 s");
    EXPECT_FALSE(tracker.MutedUntil(kStart + seconds(120)).has_value());
    // time_point::max() never expires, so only Resume lifts it. Recovery after Resume still counts
    // from the alarm at 0.
    tracker.Mute(AlertClock::time_point::max());
    Play(tracker, {{180, 'd', "~reminder"}}, "muted until resumed");
    tracker.Resume();
    Play(tracker, {{190, 'u', "recovered 190"}}, "resumed");

    // Sunday 23:00 for two hours reaches into Monday.
    const MaintenanceWindow window{6, 23 * 60, 120};
    // The window runs from 6·1440 + 1380 = 10020 to 10140 and wraps past the week's 10080 minutes,
    // so minutes 0 to 59 are inside and 60 is not.
    const std::pair<int, bool> minutes[] = {{0, true}, {59, true}, {60, false}, {6 * 1440 + 22 * 60 + 59, false},
                                            {6 * 1440 + 23 * 60, true}, {3 * 1440, false}};
    for (const auto& [minute, inside] : minutes) EXPECT_EQ(InMaintenance(window, minute), inside) << minute;
    // A window of zero minutes contains no minute, not even its own start.
    EXPECT_FALSE(InMaintenance({0, 0, 0}, 0));

    AlertTracker maintained;
    maintained.SetMaintenance({window});
    // Minute 30 lies in the wrapped part of the window, so the alarm is quiet. Minute 90 is
    // outside, so the recovery is loud.
    EXPECT_EQ(Describe(maintained.OnProbe(Probe(0, 'd', 30))), "~alarm");
    EXPECT_EQ(Describe(maintained.OnProbe(Probe(5, 'u', 90))), "recovered 5");
}

TEST(AlertRulesTest, AnAcknowledgedAlarmRemindsNoMoreUntilTheServerWasUp) {
    AlertRules rules;
    rules.reminderEvery = minutes(1);
    AlertTracker tracker(rules);
    // Acknowledging with no alarm outstanding leaves Acknowledged false.
    tracker.Acknowledge();  // nothing to acknowledge while up
    EXPECT_FALSE(tracker.Acknowledged());
    Play(tracker, {{0, 'd', "alarm"}}, "down");
    tracker.Acknowledge();
    EXPECT_TRUE(tracker.Acknowledged());
    // The acknowledged alarm stays silent at 60 and 600. Recovery at 605 clears the
    // acknowledgement, so the fresh alarm at 610 reminds again at 670, a minute later.
    Play(tracker, {{60, 'd', ""}, {600, 'd', ""}, {605, 'u', "recovered 605"}, {610, 'd', "alarm"},
                   {670, 'd', "reminder"}},
         "acknowledged");
    EXPECT_EQ(tracker.Health(), ServerHealth::kDown);
    // DownSince follows the latest outage, not the first one.
    EXPECT_EQ(tracker.DownSince(), kStart + seconds(610));
}

}  // namespace
}  // namespace pelorin::testing
