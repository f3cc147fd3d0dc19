/*
 * Checks the bracketed time stamp and that the two cached clocks read the same wall time as the
 * uncached calls. A reading can straddle a second boundary, so each clock test makes up to three
 * attempts. It skips any attempt whose surrounding readings differ and fails only if every attempt
 * crossed one.
 */
#include "core/time_of_day.h"

#include <gtest/gtest.h>

#include <ctime>

namespace pelorin {
namespace {

TEST(FormatStamp, TwoDigitsEachAndATrailingBlank) {
    // Each field is zero-padded to two digits, and the stamp ends in one blank.
    EXPECT_EQ(FormatStamp(9, 5, 7), "[09:05:07] ");
    EXPECT_EQ(FormatStamp(0, 0, 0), "[00:00:00] ");
    EXPECT_EQ(FormatStamp(23, 59, 59), "[23:59:59] ");
}

TEST(LocalClock, TellsTheSameTimeAsLocalTimeOfDay) {
    LocalClock clock;
    // Two readings of the uncached clock around one of the cached clock: unless a second
    // boundary fell between them, the cached reading equals both.
    for (int attempt = 0; attempt < 3; ++attempt) {
        const TimeOfDay before = LocalTimeOfDay();
        const TimeOfDay cached = clock();
        const TimeOfDay after = LocalTimeOfDay();
        if (before.second != after.second) continue;
        EXPECT_EQ(cached.hour, before.hour);
        EXPECT_EQ(cached.minute, before.minute);
        EXPECT_EQ(cached.second, before.second);
        EXPECT_GE(cached.hour, 0);
        EXPECT_LE(cached.hour, 23);
        return;
    }
    ADD_FAILURE() << "the clock kept crossing second boundaries";
}

TEST(LocalDatedClock, TellsTheLocalDayWithTheTime) {
    LocalDatedClock clock;
    for (int attempt = 0; attempt < 3; ++attempt) {
        // std::time has whole seconds, so an unchanged value on both sides of the call means the
        // clock read the second that localtime converts below.
        const std::time_t now = std::time(nullptr);
        const DatedTime dated = clock();
        if (std::time(nullptr) != now) continue;
        std::tm local{};
#ifdef _WIN32
        localtime_s(&local, &now);
#else
        localtime_r(&now, &local);
#endif
        // struct tm counts years from 1900 and months from 0, so both are shifted to match the
        // clock's calendar values.
        EXPECT_EQ(dated.day.year, local.tm_year + 1900);
        EXPECT_EQ(dated.day.month, local.tm_mon + 1);
        EXPECT_EQ(dated.day.day, local.tm_mday);
        EXPECT_EQ(dated.time.second, local.tm_sec);
        return;
    }
    ADD_FAILURE() << "the clock kept crossing second boundaries";
}

}  // namespace
}  // namespace pelorin
