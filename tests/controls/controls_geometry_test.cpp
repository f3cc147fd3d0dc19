/*
 * Tests the pure geometry behind the owner-drawn controls and the anchored layout. It covers the
 * theme state a button is drawn in, where an icon and its caption go, the frame and caption of a
 * group box, where link text goes, the paint plan for a list row and its text format flags. It
 * also covers recording a layout table and moving controls by the client's growth from the
 * recorded size.
 */
#include "controls/anchor_layout.h"
#include "controls/group_box_geometry.h"
#include "controls/icon_button_geometry.h"
#include "controls/link_button_geometry.h"
#include "controls/list_item_paint.h"

#include <gtest/gtest.h>

#include <map>
#include <ostream>
#include <string>
#include <vector>

namespace pelorin::controls {

// Lives in the controls namespace so gtest finds it by argument-dependent lookup and prints
// failing Rects as coordinates.
void PrintTo(const Rect& r, std::ostream* out) {
    *out << "(" << r.left << ", " << r.top << ", " << r.right << ", " << r.bottom << ")";
}

namespace {

// Each case takes the first state that holds, in the order disabled, selected (pressed), hovering
// (hot), focused (defaulted). For example, selected, focused and hovering together give Pressed,
// and disabled beats all the rest.
TEST(ThemeStateFor, FirstMatchOfDisabledPressedHotDefaultedNormal) {
    struct Case {
        ButtonItemState state;
        bool hovering;
        PushButtonState expected;
    };
    const std::vector<Case> cases = {
        {{false, false, false}, false, PushButtonState::Normal},
        {{false, false, true}, false, PushButtonState::Defaulted},
        {{false, false, true}, true, PushButtonState::Hot},
        {{false, false, false}, true, PushButtonState::Hot},
        {{false, true, true}, true, PushButtonState::Pressed},
        {{true, false, false}, true, PushButtonState::Disabled},
        {{true, true, true}, true, PushButtonState::Disabled},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message()
                     << "disabled " << c.state.disabled << " selected " << c.state.selected
                     << " focused " << c.state.focused << " hovering " << c.hovering);
        EXPECT_EQ(ThemeStateFor(c.state, c.hovering), c.expected);
    }
}

TEST(IconRect, PlacedByTheAlignmentBits) {
    struct Case {
        Rect item;
        unsigned style;
        Rect expected;
    };
    // With a 24 by 24 icon on a 102 by 34 item, the margin is 5 at the left and right and (34 -
    // 24) / 2 = 5 when centred vertically. At top and bottom it is 4, so a 35-high item gives 35 -
    // 4 - 24 = 7. Centred in width 101: (101 - 24) / 2 = 38. Style 0 puts the icon at the item's
    // corner with no margin.
    const std::vector<Case> cases = {
        {{0, 0, 102, 34}, kStyleLeft | kStyleVCenter, {5, 5, 29, 29}},
        {{0, 0, 102, 34}, kStyleRight | kStyleTop, {73, 4, 97, 28}},
        {{0, 0, 101, 35}, kStyleCenter | kStyleBottom, {38, 7, 62, 31}},
        {{10, 20, 112, 54}, 0, {10, 20, 34, 44}},
        {{10, 20, 112, 54}, kStyleLeft | kStyleVCenter, {15, 25, 39, 49}},
        // Narrower and lower than the icon: the halves truncate toward zero.
        {{0, 0, 19, 19}, kStyleCenter | kStyleVCenter, {-2, -2, 22, 22}},
        // Other style bits (BS_OWNERDRAW, BS_ICON) do not matter.
        {{0, 0, 102, 34}, 0xB | 0x40 | kStyleLeft | kStyleVCenter, {5, 5, 29, 29}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << "style 0x" << std::hex << c.style);
        EXPECT_EQ(IconRect(c.item, c.style, true, 24, 24), c.expected);
    }
    // Without an icon the rectangle is empty.
    EXPECT_EQ(IconRect({0, 0, 102, 34}, kStyleLeft | kStyleVCenter, false, 24, 24), Rect{});
}

// The bounds start at the icon's right edge, 29. A 40-wide caption goes at 29 + (73 - 40) / 2 =
// 45, and its top is (34 - 16) / 2 - 1 = 8. PressedOffset then moves it one pixel right and down.
TEST(TextRect, CentredBesideTheIconOnePixelAboveTheMiddle) {
    const Rect item{0, 0, 102, 34};
    const unsigned style = kStyleLeft | kStyleVCenter;
    const Rect icon = IconRect(item, style, true, 24, 24);
    const Rect bounds = TextBounds(item, style, icon);
    EXPECT_EQ(bounds, (Rect{29, 0, 102, 34}));
    EXPECT_EQ(TextRect(bounds, style, icon, 40, 16), (Rect{45, 8, 85, 24}));
    EXPECT_EQ(PressedOffset(TextRect(bounds, style, icon, 40, 16), true), (Rect{46, 9, 86, 25}));
}

// (102 - 40) / 2 = 31 across, and the top is 8 as with an icon.
TEST(TextRect, WithoutAnIconTheCaptionIsCentredOverTheFullWidth) {
    const Rect item{0, 0, 102, 34};
    const unsigned style = kStyleLeft | kStyleVCenter;
    const Rect icon = IconRect(item, style, false, 24, 24);
    const Rect bounds = TextBounds(item, style, icon);
    EXPECT_EQ(bounds, item);
    EXPECT_EQ(TextRect(bounds, style, icon, 40, 16), (Rect{31, 8, 71, 24}));
}

TEST(TextRect, OtherAlignments) {
    const Rect item{0, 0, 100, 60};
    {
        SCOPED_TRACE("right, top: text left of the icon, level with the icon's middle");
        const unsigned style = kStyleRight | kStyleTop;
        const Rect icon = IconRect(item, style, true, 24, 24);
        const Rect bounds = TextBounds(item, style, icon);
        EXPECT_EQ(bounds, (Rect{0, 0, 71, 60}));
        // The bounds end two pixels left of the icon at 73. The text goes at x (71 - 31) / 2 = 20
        // and is centred on the icon's middle, 16: 16 - 15 / 2 = 9.
        EXPECT_EQ(TextRect(bounds, style, icon, 31, 15), (Rect{20, 9, 51, 24}));
    }
    {
        SCOPED_TRACE("centre, bottom: the bounds start under the icon");
        const unsigned style = kStyleCenter | kStyleBottom;
        const Rect icon = IconRect(item, style, true, 24, 24);
        EXPECT_EQ(icon, (Rect{38, 32, 62, 56}));
        const Rect bounds = TextBounds(item, style, icon);
        EXPECT_EQ(bounds, (Rect{0, 56, 100, 60}));
        EXPECT_EQ(TextRect(bounds, style, icon, 40, 16), (Rect{30, 92, 70, 108}));
    }
    {
        SCOPED_TRACE("no vertical bits: the caption stays at the bounds' top-left");
        const unsigned style = kStyleLeft;
        const Rect icon = IconRect(item, style, true, 24, 24);
        const Rect bounds = TextBounds(item, style, icon);
        // With no vertical bit the caption is not centred in either direction and starts at 29,
        // the icon's right edge.
        EXPECT_EQ(TextRect(bounds, style, icon, 40, 16), (Rect{29, 0, 69, 16}));
    }
}

TEST(GroupBoxGeometry, FrameThroughTheCaptionLineAndCaptionBesideTheCorner) {
    const Rect client{0, 0, 120, 100};
    // These values fit a top of half the font height, truncated, plus one: 16 and 17 both give 9,
    // and 24 gives 13. The right and bottom edges are one less than the client's.
    EXPECT_EQ(GroupFrameRect(client, 16), (Rect{0, 9, 119, 99}));
    EXPECT_EQ(GroupFrameRect(client, 17), (Rect{0, 9, 119, 99}));
    // A font 8 pixels taller moves the top edge down by 4.
    EXPECT_EQ(GroupFrameRect(client, 24), (Rect{0, 13, 119, 99}));

    // The caption starts at (9, 1) and takes the text's size. Its clear rectangle reaches one
    // pixel further left, right and down.
    EXPECT_EQ(GroupCaptionBounds(client), (Rect{9, 1, 114, 100}));
    const Rect caption = GroupCaptionRect(client, 50, 16);
    EXPECT_EQ(caption, (Rect{9, 1, 59, 17}));
    EXPECT_EQ(GroupCaptionClearRect(caption), (Rect{8, 1, 60, 18}));
    // Wider than the box: not clipped to the frame.
    EXPECT_EQ(GroupCaptionRect(client, 200, 16), (Rect{9, 1, 209, 17}));
}

TEST(LinkTextRect, FortyPixelsInAndCentredByTheFontHeight) {
    // The text keeps the button's size and is shifted. The left edge is left + indent + the second
    // argument, so 5 + 40 + 16 = 61 in the third case. The top is (height - font height) / 2, so
    // (35 - 18) / 2 = 8.
    EXPECT_EQ(LinkTextRect({0, 0, 300, 36}, 0, 18, kLinkTextIndent), (Rect{40, 9, 340, 45}));
    EXPECT_EQ(LinkTextRect({0, 0, 300, 35}, 0, 18, kLinkTextIndent), (Rect{40, 8, 340, 43}));
    EXPECT_EQ(LinkTextRect({5, 2, 305, 38}, 16, 18, kLinkTextIndent), (Rect{61, 11, 361, 47}));
    // A font taller than the button moves the text up; the halves truncate toward zero.
    EXPECT_EQ(LinkTextRect({0, 0, 300, 15}, 0, 18, kLinkTextIndent), (Rect{40, -1, 340, 14}));
    EXPECT_EQ(LinkTextRect({0, 0, 300, 36}, 0, 27, 60), (Rect{60, 4, 360, 40}));
}

// A row drawn whole or changed in selection is always filled and written. The highlight fill and
// text follow selection even when disabled, and grey text shows only for rows that are both
// disabled and unselected. A focus-only change draws just the rectangle, even with no item.
TEST(PlanListItem, EveryRowDrawnIsPaintedWholeAndFocusAloneOnlyTogglesTheRectangle) {
    struct Case {
        std::string name;
        ListItemRecord record;  // hasItem, selected, disabled, focused, entire, select, focus
        RowFill fill;
        bool focusRect;
        bool drawText;
        RowTextColour text;
    };
    const std::vector<Case> cases = {
        {"selected, drawn whole",
         {true, true, false, false, true, false, false},
         RowFill::Highlight,
         false,
         true,
         RowTextColour::HighlightText},
        {"selected just now, with the focus",
         {true, true, false, true, false, true, false},
         RowFill::Highlight,
         true,
         true,
         RowTextColour::HighlightText},
        {"unselected, drawn whole: filled all the same",
         {true, false, false, false, true, false, false},
         RowFill::ContextBackground,
         false,
         true,
         RowTextColour::ItemColour},
        {"unselected, drawn whole with the focus",
         {true, false, false, true, true, false, false},
         RowFill::ContextBackground,
         true,
         true,
         RowTextColour::ItemColour},
        {"selection lost",
         {true, false, false, false, false, true, false},
         RowFill::ContextBackground,
         false,
         true,
         RowTextColour::ItemColour},
        {"unselected and disabled",
         {true, false, true, false, true, false, false},
         RowFill::ContextBackground,
         false,
         true,
         RowTextColour::GrayText},
        {"selected and disabled",
         {true, true, true, false, true, false, false},
         RowFill::Highlight,
         false,
         true,
         RowTextColour::HighlightText},
        {"focus only, selected: the rectangle alone",
         {true, true, false, true, false, false, true},
         RowFill::None,
         true,
         false,
         RowTextColour::ItemColour},
        {"empty list: the focus rectangle alone",
         {false, false, false, true, false, false, true},
         RowFill::None,
         true,
         false,
         RowTextColour::ItemColour},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const ListItemPlan plan = PlanListItem(c.record);
        EXPECT_EQ(plan.fill, c.fill);
        EXPECT_EQ(plan.focusRect, c.focusRect);
        EXPECT_EQ(plan.drawText, c.drawText);
        // The colour is compared only for plans that write text.
        if (plan.drawText) {
            EXPECT_EQ(plan.textColour, c.text);
        }
    }
}

TEST(ListTextFormat, TabsExpandOnlyWithTabStops) {
    // Only the low 16 bits of the style are passed. The 0x80 bit alone adds 0x40 to the result,
    // and 0x0151 lacks that bit.
    EXPECT_EQ(ListTextFormat(0x50210151 & 0xFFFF), 0x24u);
    EXPECT_EQ(ListTextFormat(0x80), 0x64u);
}

// Keeps each control's current rectangle by id against a recorded client size of 400 by 300.
// Arrange gives PlaceControl the total growth from that size rather than from the last size.
class AnchorLayoutTest : public ::testing::Test {
protected:
    // Applies every item in order to the current rectangles, as a size change does.
    void Arrange(const std::vector<LayoutItem>& items, int cx, int cy) {
        // Items apply in table order, so id 2, listed twice, gets both its stretches one after the
        // other.
        for (const LayoutItem& item : items) {
            const Placement placement = PlaceControl(item, controls.at(item.controlId),
                                                     cx - clientWidth, cy - clientHeight);
            // A control whose item asks for no placement keeps its rectangle.
            if (placement.place) controls[item.controlId] = placement.rect;
            if (placement.invalidate) ++repaints[item.controlId];
        }
    }
    std::vector<LayoutItem> Record(const LayoutEntry* table) {
        return RecordLayout(table, [this](int id) -> std::optional<Rect> {
            const auto found = controls.find(id);
            if (found == controls.end()) return std::nullopt;
            return found->second;
        });
    }

    int clientWidth = 400;
    int clientHeight = 300;
    std::map<int, Rect> controls = {
        {1, {10, 10, 200, 40}},     // stretches right
        {2, {10, 50, 200, 280}},    // stretches both ways, listed twice
        {3, {300, 50, 390, 80}},    // follows the right edge
        {4, {300, 250, 390, 290}},  // follows the bottom right corner, repainted
        {5, {0, 0, 100, 40}},       // listed with flags 0
    };
    std::map<int, int> repaints;
};

// Ids 77 and -1 have no rectangle and are skipped, and nothing after kLayoutEnd is read, so six
// items remain.
const LayoutEntry kTable[] = {
    {1, StretchX}, {2, StretchX}, {2, StretchY},  {3, MoveX}, {4, MoveX | MoveY | RepaintOnMove},
    {5, 0},        {77, MoveX},   {-1, StretchX}, kLayoutEnd, {1, MoveY},
};

TEST_F(AnchorLayoutTest, RecordsUpToTheEndEntrySkippingUnknownControls) {
    const std::vector<LayoutItem> items = Record(kTable);
    ASSERT_EQ(items.size(), 6u);
    EXPECT_EQ(items[2].controlId, 2);
    EXPECT_EQ(items[2].flags, static_cast<std::uint32_t>(StretchY));
    EXPECT_EQ(items[5].controlId, 5);
    EXPECT_EQ(items[5].flags, 0u);
    EXPECT_EQ(items[5].rect, (Rect{0, 0, 100, 40}));
    // A table that starts at its end entry records nothing, even when every id would be found.
    EXPECT_TRUE(RecordLayout(&kLayoutEnd, [](int) { return std::optional<Rect>(Rect{}); }).empty());
}

TEST_F(AnchorLayoutTest, GrowShrinkBackAndMinimise) {
    const std::map<int, Rect> original = controls;
    const std::vector<LayoutItem> items = Record(kTable);

    // The growth is 100 across and 60 down, so id 1's right edge goes 200 to 300 and id 3 moves
    // 300 to 400. Id 4 moves both ways and is counted as repainted once.
    Arrange(items, 500, 360);
    EXPECT_EQ(controls[1], (Rect{10, 10, 300, 40}));
    EXPECT_EQ(controls[2], (Rect{10, 50, 300, 340})) << "listed twice: stretched both ways";
    EXPECT_EQ(controls[3], (Rect{400, 50, 490, 80}));
    EXPECT_EQ(controls[4], (Rect{400, 310, 490, 350}));
    EXPECT_EQ(controls[5], original.at(5)) << "flags 0 never move";
    EXPECT_EQ(repaints[4], 1);

    // Many size changes do not drift: back at the recorded size everything is where it was.
    for (int step = 0; step < 7; ++step) Arrange(items, 500 - 13 * step, 360 + 9 * step);
    // Each step places edges from the recorded rectangle plus the total growth, so a zero growth
    // restores every rectangle exactly.
    Arrange(items, 400, 300);
    EXPECT_EQ(controls, original);

    // Minimising leaves the controls alone; restoring puts them back by the same rule.
    EXPECT_FALSE(ArrangesOnSize(kSizeMinimized));
    EXPECT_TRUE(ArrangesOnSize(0));  // SIZE_RESTORED
    EXPECT_TRUE(ArrangesOnSize(2));  // SIZE_MAXIMIZED
}

TEST(PlaceControl, NamedEdgesComeFromTheRecordedRectangleTheOthersStay) {
    const LayoutItem item{7, StretchY, {10, 20, 110, 220}};
    // Only the bottom is named, and it becomes the recorded 220 - 30 = 190. Left, top and right
    // keep the current 15, 25 and 130.
    const Placement placement = PlaceControl(item, {15, 25, 130, 999}, 5, -30);
    EXPECT_TRUE(placement.place);
    EXPECT_FALSE(placement.invalidate);
    EXPECT_EQ(placement.rect, (Rect{15, 25, 130, 190}));

    // Repainting alone asks for the current rectangle, with the growth ignored.
    const Placement repaintOnly =
        PlaceControl({7, RepaintOnMove, {1, 2, 3, 4}}, {5, 6, 7, 8}, 9, 9);
    EXPECT_TRUE(repaintOnly.place);
    EXPECT_TRUE(repaintOnly.invalidate);
    EXPECT_EQ(repaintOnly.rect, (Rect{5, 6, 7, 8}));

    const Placement none = PlaceControl({7, 0, {1, 2, 3, 4}}, {5, 6, 7, 8}, 9, 9);
    EXPECT_FALSE(none.place);
    EXPECT_FALSE(none.invalidate);
}

}  // namespace
}  // namespace pelorin::controls
