/*
 * Tests ServerStates, which keeps each configured server's health and turns each probe outcome
 * into a Transition, and the fleet pane helpers that decide what a probe shows and prefix lines
 * with server names. Sync takes the server list and keeps or resets state by id. Apply takes an
 * outcome, a round trip and a wall time, and returns the change, or nothing for an id not in the
 * list. Worst sums up the fleet in one health. PaneShareOf, NamedReport and NamedPaneText are pure
 * functions checked against tables.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <vector>

#include "fleet/fleet_pane.h"
#include "fleet/server_states.h"

namespace pelorin {
namespace {

using std::chrono::milliseconds;
using std::chrono::minutes;
using Wall = std::chrono::system_clock;

// A fixed wall time keeps the downSince and downFor checks exact, independent of the real clock.
const Wall::time_point kT0 = Wall::time_point(std::chrono::hours(480000));

// The defaults give a watched server with an address and a positive interval; tests pass
// monitoring false or edit fields to make unwatched ones.
ServerEntry Server(std::uint32_t id, std::string name, bool monitoring = true,
                   std::int32_t interval = 120) {
    ServerEntry entry;
    entry.id = id;
    entry.name = std::move(name);
    entry.address = "127.0.0.1";
    entry.monitoring = monitoring;
    entry.interval = interval;
    return entry;
}

ProbeOutcome Up() {
    return {true, SessionFailure::kNone, SessionOutcome::kCompleted};
}
// The failure cause varies per test, while the session outcome is always unreachable.
ProbeOutcome Down(SessionFailure why) {
    return {false, why, SessionOutcome::kUnreachable};
}

// A run of probes of one watched server, each a minute after the last, and what each one
// changed.
struct ProbeStep {
    bool ok;
    Transition transition;
    ServerHealth after;
};
struct TransitionCase {
    const char* name;
    std::vector<ProbeStep> steps;
};

class TransitionTest : public ::testing::TestWithParam<TransitionCase> {};

// Probe i is applied at kT0 plus i minutes with a 20 + i ms round trip. Server 7 is in the list,
// so every Apply must return a change.
TEST_P(TransitionTest, EachProbeGivesItsTransition) {
    ServerStates states;
    states.Sync({Server(7, "mail")});
    ASSERT_EQ(states.Find(7)->health, ServerHealth::kNotProbed);
    for (std::size_t i = 0; i < GetParam().steps.size(); ++i) {
        const ProbeStep& step = GetParam().steps[i];
        const auto change = states.Apply(7, step.ok ? Up() : Down(SessionFailure::kRefused),
                                         milliseconds(20 + i), kT0 + minutes(i));
        ASSERT_TRUE(change);
        EXPECT_EQ(change->transition, step.transition) << "probe " << i;
        EXPECT_EQ(states.Find(7)->health, step.after) << "probe " << i;
    }
}

// The case name becomes the test's suffix, so each name must be a valid identifier.
INSTANTIATE_TEST_SUITE_P(
    Runs, TransitionTest,
    ::testing::Values(TransitionCase{"FirstUp", {{true, Transition::kStaysUp, ServerHealth::kUp}}},
                      TransitionCase{"FirstDownIsAnAlarm",
                                     {{false, Transition::kWentDown, ServerHealth::kDown}}},
                      TransitionCase{"UpDownDownUp",
                                     {{true, Transition::kStaysUp, ServerHealth::kUp},
                                      {false, Transition::kWentDown, ServerHealth::kDown},
                                      {false, Transition::kStaysDown, ServerHealth::kDown},
                                      {true, Transition::kCameBack, ServerHealth::kUp},
                                      {true, Transition::kStaysUp, ServerHealth::kUp}}}),
    [](const ::testing::TestParamInfo<TransitionCase>& info) { return info.param.name; });

TEST(ServerStatesTest, DownKeepsTheFirstFailureAndCameBackSaysHowLong) {
    ServerStates states;
    states.Sync({Server(1, "a")});
    states.Apply(1, Up(), milliseconds(15), kT0);
    EXPECT_EQ(states.Find(1)->roundTrip, milliseconds(15));
    // Goes down at +2 min with a no-reply failure; the refused probe at +4 min leaves both
    // downSince and firstFailure unchanged.
    states.Apply(1, Down(SessionFailure::kNoReplyInTime), milliseconds(10000), kT0 + minutes(2));
    const auto still =
        states.Apply(1, Down(SessionFailure::kRefused), milliseconds(1), kT0 + minutes(4));
    EXPECT_EQ(still->downSince, kT0 + minutes(2));
    EXPECT_EQ(states.Find(1)->downSince, kT0 + minutes(2));
    EXPECT_EQ(states.Find(1)->firstFailure.failure, SessionFailure::kNoReplyInTime);

    const auto back = states.Apply(1, Up(), milliseconds(30), kT0 + minutes(9));
    EXPECT_EQ(back->transition, Transition::kCameBack);
    // Down from +2 min to the recovery at +9 min gives 7 minutes.
    EXPECT_EQ(back->downFor, minutes(7));
    EXPECT_EQ(states.Find(1)->roundTrip, milliseconds(30));

    // The wall clock set back while it was down: no negative outage.
    states.Apply(1, Down(SessionFailure::kRefused), milliseconds(1), kT0 + minutes(20));
    // Down at +20 min and back at +10 min would be minus 10 minutes; downFor is clamped to zero
    // instead.
    EXPECT_EQ(states.Apply(1, Up(), milliseconds(1), kT0 + minutes(10))->downFor,
              Wall::duration::zero());
}

TEST(ServerStatesTest, SyncKeepsStatesThroughEditsAndStartsAfreshWhenWatchingChanges) {
    ServerStates states;
    states.Sync({Server(1, "a"), Server(2, "b")});
    states.Apply(1, Down(SessionFailure::kRefused), milliseconds(1), kT0);
    states.Apply(2, Up(), milliseconds(1), kT0);

    // Renamed and given a new interval: same server, same state.
    ServerEntry renamed = Server(1, "renamed", true, 30);
    // Server 1 is renamed with interval 30 and keeps kDown; server 2 is no longer watched and
    // becomes kOff.
    states.Sync({renamed, Server(2, "b", false)});
    EXPECT_EQ(states.Find(1)->health, ServerHealth::kDown);
    EXPECT_EQ(states.Find(2)->health, ServerHealth::kOff);

    states.Sync({renamed, Server(2, "b", true)});
    // Watching again discards server 2's earlier kUp.
    EXPECT_EQ(states.Find(2)->health, ServerHealth::kNotProbed);

    states.Sync({Server(2, "b", true)});
    EXPECT_EQ(states.Find(1), nullptr);
    // A probe that ends after its server left the list changes nothing.
    EXPECT_FALSE(states.Apply(1, Up(), milliseconds(1), kT0));

    // No address or no interval: nothing is watched.
    ServerEntry noAddress = Server(3, "c");
    noAddress.address.clear();
    // An empty address, a zero interval and a negative interval each leave the server unwatched
    // (kOff).
    states.Sync({noAddress, Server(4, "d", true, 0), Server(5, "e", true, -5)});
    for (std::uint32_t id : {3u, 4u, 5u}) EXPECT_EQ(states.Find(id)->health, ServerHealth::kOff);
}

TEST(ServerStatesTest, AProbeByHandOfAnUnwatchedServerAlarmsButLeavesItOff) {
    ServerStates states;
    states.Sync({Server(1, "a", false)});
    // Health stays kOff, so every failed probe by hand reads as a new kWentDown rather than
    // kStaysDown.
    EXPECT_EQ(states.Apply(1, Down(SessionFailure::kRefused), milliseconds(1), kT0)->transition,
              Transition::kWentDown);
    EXPECT_EQ(states.Apply(1, Down(SessionFailure::kRefused), milliseconds(1), kT0)->transition,
              Transition::kWentDown);
    EXPECT_EQ(states.Find(1)->health, ServerHealth::kOff);
    EXPECT_EQ(states.Worst(), ServerHealth::kOff);
}

// An empty list is kOff, and an unwatched server does not pull the result below kUp. A watched
// server not yet probed outranks kUp, and kDown outranks the rest.
TEST(ServerStatesTest, WorstOfTheFleet) {
    ServerStates states;
    EXPECT_EQ(states.Worst(), ServerHealth::kOff);
    states.Sync({Server(1, "a"), Server(2, "b"), Server(3, "c", false)});
    EXPECT_EQ(states.Worst(), ServerHealth::kNotProbed);
    states.Apply(1, Up(), milliseconds(1), kT0);
    EXPECT_EQ(states.Worst(), ServerHealth::kNotProbed);
    states.Apply(2, Up(), milliseconds(1), kT0);
    EXPECT_EQ(states.Worst(), ServerHealth::kUp);
    states.Apply(2, Down(SessionFailure::kRefused), milliseconds(1), kT0);
    EXPECT_EQ(states.Worst(), ServerHealth::kDown);
}

// What one probe puts in the pane, by the number of servers, whether it is the selected one,
// and what the probe changed.
struct PaneCase {
    std::size_t servers;
    bool selected;
    Transition transition;
    bool conversation;
    ProbePaneShare::Line line;
};

TEST(FleetPaneTest, WhatAProbePutsInThePane) {
    using Line = ProbePaneShare::Line;
    const PaneCase cases[] = {
        // One server: as it always was, whatever happened.
        {1, true, Transition::kStaysUp, true, Line::kNone},
        {1, true, Transition::kWentDown, true, Line::kNone},
        {1, false, Transition::kCameBack, true, Line::kNone},
        // The selected one of several: its conversation only.
        {3, true, Transition::kStaysUp, true, Line::kNone},
        {3, true, Transition::kWentDown, true, Line::kNone},
        {3, true, Transition::kCameBack, true, Line::kNone},
        // Another one: a success is silent, every failure and a recovery one line.
        {2, false, Transition::kStaysUp, false, Line::kNone},
        {2, false, Transition::kWentDown, false, Line::kFailed},
        {2, false, Transition::kStaysDown, false, Line::kFailed},
        {100, false, Transition::kCameBack, false, Line::kCameBack},
    };
    for (const PaneCase& c : cases) {
        // The single-server rows hold for every transition, including kCameBack on a server that
        // is not selected.
        const ProbePaneShare share = PaneShareOf(c.servers, c.selected, c.transition);
        EXPECT_EQ(share.conversation, c.conversation)
            << c.servers << " servers, selected " << c.selected << ", "
            << static_cast<int>(c.transition);
        EXPECT_EQ(share.line, c.line) << c.servers << " servers, selected " << c.selected << ", "
                                      << static_cast<int>(c.transition);
    }
}

TEST(FleetPaneTest, LinesNameTheirServerOnlyInAFleetAndKeepTheirColour) {
    struct NameCase {
        std::string report;
        std::string name;
        std::size_t servers;
        std::string named;
    };
    // Known prefixes stay in front of the bracketed name, surrounding spaces are trimmed, a name
    // that looks like a prefix is only bracketed, and a "%" in the name is doubled. With one
    // server the text is unchanged.
    const NameCase cases[] = {
        {"|||220 ready", "mail", 1, "|||220 ready"},
        {"|||220 ready", "mail", 2, "|||[mail] 220 ready"},
        {"ERR-無法連線", "北部", 2, "ERR-[北部] 無法連線"},
        {"L|||x", "m", 2, "L|||[m] x"},
        {"WARNxyz", "m", 2, "WARN[m] xyz"},
        {"  HELO host  ", "m", 2, "[m] HELO host"},
        // A name that reads like a prefix cannot turn a plain line into an error.
        {"QUIT", "ERR-box", 2, "[ERR-box] QUIT"},
        // The texts are format texts: the name's "%" is doubled, the line's kept.
        {"|||100%% done", "50% off", 2, "|||[50%% off] 100%% done"},
    };
    for (const NameCase& c : cases) {
        EXPECT_EQ(NamedReport(c.report, c.name, c.servers), c.named) << c.report;
    }
    // Pane texts follow the same rule without a prefix; with one server even a name containing "%"
    // is left out.
    EXPECT_EQ(NamedPaneText("連線到 SMTP 伺服器", "a%b", 1), "連線到 SMTP 伺服器");
    EXPECT_EQ(NamedPaneText("連線到 SMTP 伺服器", "a%b", 5), "[a%%b] 連線到 SMTP 伺服器");
}

}  // namespace
}  // namespace pelorin
