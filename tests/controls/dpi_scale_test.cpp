/*
 * Pins down the pure DPI arithmetic with literal cases: scaling a length from the 96 DPI base or
 * between two DPIs, scaling a rectangle edge by edge, picking a drawn size, fitting a client
 * height on a screen and squeezing edges vertically.
 */
#include "controls/dpi_scale.h"

#include <gtest/gtest.h>

#include <array>

namespace pelorin::controls {
namespace {

TEST(ScaleToDpi, CommonDisplayScalesRoundHalvesAway) {
    struct Case {
        int pixels, dpi, expected;
    };
    // Halves round away from zero: 89 at 144 is 133.5, giving 134; -3 is -4.5, giving -5.
    for (const Case& c : {Case{24, 96, 24}, Case{24, 120, 30}, Case{24, 144, 36}, Case{24, 168, 42},
                          Case{24, 192, 48}, Case{89, 144, 134}, Case{213, 144, 320},
                          Case{1, 144, 2}, Case{-3, 144, -5}}) {
        EXPECT_EQ(ScaleToDpi(c.pixels, c.dpi), c.expected) << c.pixels << " at " << c.dpi;
    }
    EXPECT_EQ(ScaleBetweenDpis(36, 144, 192), 48);
    EXPECT_EQ(ScaleBetweenDpis(50, 192, 96), 25);
}

TEST(ScaleRectBetweenDpis, NeighboursThatTouchStillTouch) {
    const Rect upper{3, 7, 101, 33};
    const Rect lower{3, 33, 101, 61};
    for (const int dpi : {96, 120, 144, 168, 192}) {
        const Rect a = ScaleRectBetweenDpis(upper, 120, dpi);
        const Rect b = ScaleRectBetweenDpis(lower, 120, dpi);
        EXPECT_EQ(a.bottom, b.top) << dpi;
    }
    // Doubling from 96 to 192 doubles every edge.
    EXPECT_EQ(ScaleRectBetweenDpis(upper, 96, 192), (Rect{6, 14, 202, 66}));
}

TEST(PickDrawnSize, LargestNotAboveTheWantedSizeOrTheSmallest) {
    constexpr std::array<int, 8> drawn{16, 20, 24, 30, 32, 36, 40, 48};
    EXPECT_EQ(PickDrawnSize(drawn, 24), 24);
    EXPECT_EQ(PickDrawnSize(drawn, 35), 32);
    EXPECT_EQ(PickDrawnSize(drawn, 42), 40);
    EXPECT_EQ(PickDrawnSize(drawn, 100), 48);
    EXPECT_EQ(PickDrawnSize(drawn, 8), 16);
    // An empty list returns the wanted size unchanged.
    EXPECT_EQ(PickDrawnSize({}, 8), 8);
}

TEST(FittedClientHeight, KeepsWhatFitsSqueezesWhatDoesNotDownToTheMinimumShare) {
    // 30 pixels of caption and frame.
    EXPECT_EQ(FittedClientHeight(700, 730, 768), 700);
    EXPECT_EQ(FittedClientHeight(768, 798, 768), 738);
    // 370 would fit under the 400-pixel screen, but the height stops at 600, sixty per cent of
    // 1000.
    EXPECT_EQ(FittedClientHeight(1000, 1030, 400), 600);
    EXPECT_EQ(FittedClientHeight(0, 30, 768), 0);
}

TEST(SqueezeVertically, EdgesMoveInProportionKeepingOrderAndWidth) {
    const Rect banner{0, 2, 563, 91};
    const Rect frame{7, 91, 120, 500};
    // Edges scale by 450/500: 91 becomes 81.9, rounded to 82.
    EXPECT_EQ(SqueezeVertically(banner, 450, 500), (Rect{0, 2, 563, 82}));
    EXPECT_EQ(SqueezeVertically(frame, 450, 500), (Rect{7, 82, 120, 450}));
    EXPECT_EQ(SqueezeVertically(frame, 500, 500), frame);
}

}  // namespace
}  // namespace pelorin::controls
