/*
 * Tests PaneFollow, the state that decides whether the message pane keeps following its newest row
 * and whether the reader holds the selection. Each case replays its reader actions on a fresh
 * PaneFollow and then checks both flags. Only ReaderScrolled, ReaderSelected, ReaderLetGo and
 * SelectionGone are called, so the pane's own writes play no part here.
 */
#include "console/pane_follow.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace pelorin {
namespace {

// The newest row of the pane in these cases; the pane's own selection rests on it.
constexpr int kNewest = 40;

struct Case {
    std::string what;
    std::vector<std::function<void(PaneFollow&)>> actions;
    bool following;
    bool holdsSelection;
};

TEST(PaneFollow, OnlyTheReadersActionsDecideWhetherThePaneFollows) {
    // newestInView tells whether the last row is visible after the scroll.
    const auto scrolled = [](bool newestInView) {
        return [newestInView](PaneFollow& follow) { follow.ReaderScrolled(newestInView); };
    };
    // A selection of nothing, or of exactly {kNewest}, keeps following. Any other set holds the
    // selection, even one that ends at kNewest.
    const auto selected = [](std::vector<int> rows, bool newestInView = true) {
        return [rows, newestInView](PaneFollow& follow) {
            follow.ReaderSelected(rows, kNewest, newestInView);
        };
    };
    const auto letGo = [](PaneFollow& follow) { follow.ReaderLetGo(); };
    const auto gone = [](PaneFollow& follow) { follow.SelectionGone(); };
    // A held selection survives a scroll back to the end. Only ReaderLetGo or SelectionGone
    // release it, and after SelectionGone following takes the newestInView of the reader's last
    // scroll or selection.
    const Case cases[] = {
        {"untouched", {}, true, false},
        {"scrolled up with the bar or the wheel", {scrolled(false)}, false, false},
        {"scrolled up and back to the end", {scrolled(false), scrolled(true)}, true, false},
        {"a click on an older row", {selected({12})}, false, true},
        {"a click on the newest row", {selected({kNewest})}, true, false},
        {"a click on an older row, then on the newest", {selected({12}), selected({kNewest})},
         true, false},
        {"Shift+click over several rows", {selected({38, 39, kNewest})}, false, true},
        {"a selection of nothing", {selected({})}, true, false},
        {"keys that moved the selection out of view", {selected({3}, false)}, false, true},
        {"his own rows, scrolled back to the end: still his", {selected({12}), scrolled(true)},
         false, true},
        {"Esc after selecting and scrolling away", {selected({12}), scrolled(false), letGo},
         true, false},
        {"his rows dropped at the cap: the pane selects again, where he scrolled",
         {selected({0}, false), gone}, false, false},
        {"his rows dropped while the newest was in view", {selected({0}), gone}, true, false},
    };
    for (const Case& c : cases) {
        // Names the failing case in the test output.
        SCOPED_TRACE(c.what);
        PaneFollow follow;
        for (const auto& action : c.actions) action(follow);
        EXPECT_EQ(follow.Following(), c.following);
        EXPECT_EQ(follow.HoldsSelection(), c.holdsSelection);
    }
}

}  // namespace
}  // namespace pelorin
