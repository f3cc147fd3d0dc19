// When admin password checks run: the policy alone, on a made-up clock.
#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <vector>

#include "password_check_schedule.h"

namespace pelorin::testing {
namespace {

using namespace std::chrono_literals;
using refserver::PasswordCheckSchedule;
using Ms = std::chrono::milliseconds;

class CheckScheduleTest : public ::testing::Test {
protected:
    PasswordCheckSchedule::TimePoint now{};
    PasswordCheckSchedule schedule{now};

    // Runs every check that may start now, each failing; the connections in start order.
    std::vector<std::uint64_t> FailAllReady(const std::string& address) {
        std::vector<std::uint64_t> started;
        while (auto id = schedule.Start(now)) {
            started.push_back(*id);
            schedule.Finished(address, false, now);
        }
        return started;
    }
    void Fail(const std::string& address, int times) {
        for (int i = 0; i < times; ++i) {
            schedule.Request(1000 + i, address, 0, now);
            now += 1s;  // the budget is not what this is about
            ASSERT_EQ(schedule.Start(now), 1000u + i);
            schedule.Finished(address, false, now);
        }
    }
};

TEST_F(CheckScheduleTest, TheHoldGrowsWithAnAddressesFailuresUpToItsCap) {
    const std::vector<std::pair<int, Ms>> holds = {
        {0, 0ms}, {2, 0ms}, {3, 125ms}, {4, 250ms}, {5, 250ms}, {40, 250ms}};
    for (const auto& [failures, hold] : holds) {
        EXPECT_EQ(PasswordCheckSchedule::HoldAfter(failures), hold) << failures;
    }
    Fail("127.0.0.9", 5);
    EXPECT_EQ(schedule.FailuresOf("127.0.0.9", now), 5);
    EXPECT_EQ(schedule.FailuresOf("127.0.0.8", now), 0);
    // Held before the check, whatever the password turns out to be.
    EXPECT_EQ(schedule.Request(1, "127.0.0.9", 0, now), 250ms);
    EXPECT_EQ(schedule.Start(now + 249ms), std::nullopt);
    EXPECT_EQ(schedule.NextStart(now), now + 250ms);
    EXPECT_EQ(schedule.Start(now + 250ms), 1u);
    schedule.Finished("127.0.0.9", true, now + 250ms);
    // A success does not wipe the address's failures; time does, one a minute.
    EXPECT_EQ(schedule.FailuresOf("127.0.0.9", now), 5);
    EXPECT_EQ(schedule.FailuresOf("127.0.0.9", now + 2min), 3);
    EXPECT_EQ(schedule.FailuresOf("127.0.0.9", now + 10min), 0);
    // A retry on one connection waits longer, by its own failures.
    EXPECT_EQ(schedule.Request(2, "127.0.0.9", 2, now), 250ms + 2 * 1000ms);
    EXPECT_EQ(schedule.Request(3, "127.0.0.8", 1, now), 1000ms);
}

TEST_F(CheckScheduleTest, TheServerChecksOnlySoManyASecondAndOneAtATime) {
    for (std::uint64_t id = 1; id <= 200; ++id) {
        schedule.Request(id, "10.0." + std::to_string(id / 256) + "." + std::to_string(id % 256),
                         0, now);
    }
    ASSERT_TRUE(schedule.Start(now));
    EXPECT_EQ(schedule.Start(now), std::nullopt) << "one is running";
    EXPECT_EQ(schedule.NextStart(now), PasswordCheckSchedule::TimePoint::max());
    schedule.Finished("10.0.0.1", false, now);
    int started = 1;
    for (const auto end = now + 10s; now < end; now += 10ms) {
        if (schedule.Start(now)) {
            ++started;
            schedule.Finished("10.0.0.1", false, now);
        }
    }
    // The burst, then the steady rate; the queue was never empty.
    EXPECT_LE(started, PasswordCheckSchedule::kBurstChecks +
                           10 * PasswordCheckSchedule::kChecksPerSecond);
    EXPECT_GE(started, 10 * PasswordCheckSchedule::kChecksPerSecond);
}

// A login's first try goes before the guessers' retries, however long those have waited, and
// retries leave the last of the budget to first tries; among first tries the address with the
// shorter hold goes first, and past the longest hold the one that has waited longest.
TEST_F(CheckScheduleTest, FirstTriesFromCleanAddressesGoFirst) {
    Fail("127.0.0.2", 3);  // guessers: held 125 ms
    for (std::uint64_t id = 1; id <= 10; ++id) schedule.Request(id, "127.0.0.2", 1, now);
    schedule.Request(50, "127.0.0.2", 0, now);  // a guesser's fresh connection
    schedule.Request(60, "127.0.0.1", 0, now);  // the administrator
    now += 10s;                                 // all ready, a full budget
    EXPECT_EQ(FailAllReady("127.0.0.2"), (std::vector<std::uint64_t>{60, 50, 1}));
    // One check is left in the budget: a retry may not take it, a first try may.
    EXPECT_EQ(schedule.Start(now), std::nullopt);
    schedule.Request(70, "127.0.0.1", 0, now);
    EXPECT_EQ(schedule.Start(now), 70u);
    schedule.Finished("127.0.0.1", true, now);

    // Two addresses past the longest hold, one with many more failures: the one whose check
    // has waited longer goes first.
    for (std::uint64_t id = 2; id <= 10; ++id) schedule.Cancel(id);
    Fail("127.0.0.3", 20);
    Fail("127.0.0.4", 6);
    schedule.Request(80, "127.0.0.3", 0, now);
    now += 1ms;
    schedule.Request(90, "127.0.0.4", 0, now);
    now += 10s;
    EXPECT_EQ(FailAllReady("127.0.0.5"), (std::vector<std::uint64_t>{80, 90}));
}

TEST_F(CheckScheduleTest, ACancelledCheckNeverStartsAndAddressesStayBounded) {
    schedule.Request(1, "127.0.0.1", 0, now);
    schedule.Request(2, "127.0.0.1", 0, now);
    schedule.Cancel(1);
    EXPECT_EQ(schedule.Start(now), 2u);
    schedule.Finished("127.0.0.1", false, now);
    EXPECT_EQ(schedule.Queued(), 0u);
    EXPECT_EQ(schedule.NextStart(now), PasswordCheckSchedule::TimePoint::max());

    // A failure from every address there is: what is remembered stays bounded, and the
    // addresses with most failures are the ones kept.
    Fail("127.0.0.5", 6);
    for (std::size_t i = 0; i < PasswordCheckSchedule::kMaxTrackedAddresses + 100; ++i) {
        schedule.Finished("10." + std::to_string(i / 65536) + "." + std::to_string(i / 256 % 256) +
                              "." + std::to_string(i % 256),
                          false, now);
    }
    EXPECT_LE(schedule.TrackedAddresses(), PasswordCheckSchedule::kMaxTrackedAddresses);
    EXPECT_EQ(schedule.FailuresOf("127.0.0.5", now), 6);
}

}  // namespace
}  // namespace pelorin::testing
