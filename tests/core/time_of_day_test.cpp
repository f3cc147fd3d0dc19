#include "core/time_of_day.h"

#include <gtest/gtest.h>

namespace pelorin {
namespace {

TEST(FormatStamp, TwoDigitsEachAndATrailingBlank) {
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

}  // namespace
}  // namespace pelorin
