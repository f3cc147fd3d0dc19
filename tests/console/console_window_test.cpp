// The console's window under Wine: its layout as the window is resized, minimised and
// maximised, and its display scaling (WM_DPICHANGED from 96 DPI to others and back).
#include <gtest/gtest.h>

#include <windows.h>

#include <map>
#include <vector>

#include "console/console_layout.h"
#include "console_window_under_test.h"
#include "controls/dpi_scale.h"
#include "resources/resource_ids.h"
#include "support/child_rect.h"
#include "support/dpi_change.h"
#include "support/message_pump.h"
#include "win/bitmap.h"
#include "win/dpi.h"
#include "win/rect.h"

namespace pelorin::testing {
namespace {

// ---- Resizable dialog --------------------------------------------------------------------

std::map<int, RECT> ChildRects(HWND dialog) {
    // Maps each child's control ID to its rectangle; children that share an ID overwrite one
    // another, so only the last in Z order is kept.
    std::map<int, RECT> rects;
    for (HWND child = ::GetWindow(dialog, GW_CHILD); child;
         child = ::GetWindow(child, GW_HWNDNEXT)) {
        rects[::GetDlgCtrlID(child)] = ChildRect(child);
    }
    return rects;
}

bool SameRect(const RECT& a, const RECT& b) {
    return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
}

::testing::AssertionResult SameLayout(const std::map<int, RECT>& expected,
                                      const std::map<int, RECT>& actual) {
    // Only the IDs in expected are checked, so extra controls in actual pass; the first missing or
    // moved control ends the check with a message naming both positions.
    for (const auto& [id, rect] : expected) {
        const auto found = actual.find(id);
        if (found == actual.end()) return ::testing::AssertionFailure() << id << " is gone";
        if (!SameRect(found->second, rect)) {
            return ::testing::AssertionFailure()
                   << "control " << id << " is at (" << found->second.left << ", "
                   << found->second.top << ", " << found->second.right << ", "
                   << found->second.bottom << "), was (" << rect.left << ", " << rect.top << ", "
                   << rect.right << ", " << rect.bottom << ")";
        }
    }
    return ::testing::AssertionSuccess();
}

// After InitLayout the style has the sizing frame and clips its children, the table holds 17
// controls, and the smallest tracking size is the size the window opened with.
TEST_F(ConsoleWindowTest, InitLayoutAddsTheSizingFrameAndRecordsTheTable) {
    const auto style = static_cast<DWORD>(::GetWindowLongPtrW(window.Handle(), GWL_STYLE));
    EXPECT_EQ(style & (WS_THICKFRAME | WS_CLIPCHILDREN), DWORD{WS_THICKFRAME | WS_CLIPCHILDREN});
    EXPECT_EQ(window.Items().size(), 17u);
    const SIZE size = WindowSize();
    EXPECT_EQ(window.MinTrackWidth(), size.cx);
    EXPECT_EQ(window.MinTrackHeight(), size.cy);
}

// Growing by 200 by 100 must move or stretch each control by a fixed share of that change, and
// shrinking back must restore every rectangle exactly.
TEST_F(ConsoleWindowTest, GrowingMovesTheRightColumnAndStretchesThePaneShrinkingPutsThemBack) {
    const HWND dialog = window.Handle();
    const std::map<int, RECT> original = ChildRects(dialog);
    const SIZE size = WindowSize();

    ::SetWindowPos(dialog, nullptr, 0, 0, size.cx + 200, size.cy + 100,
                   SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
    std::map<int, RECT> grown = ChildRects(dialog);
    // Each argument is the amount added to one edge of the original rectangle: moving a control
    // right adds the same value to left and right, and stretching it adds to right only.
    auto shifted = [&](int id, int left, int top, int right, int bottom) {
        const RECT& o = original.at(id);
        return SameRect(grown.at(id),
                        {o.left + left, o.top + top, o.right + right, o.bottom + bottom});
    };
    // The pane and its frame take the whole growth in both directions.
    EXPECT_TRUE(shifted(IDC_PANE, 0, 0, 200, 100));
    EXPECT_TRUE(shifted(IDC_GROUP_MESSAGES, 0, 0, 200, 100));
    // The status line and the auto-monitor frame widen but keep their height.
    EXPECT_TRUE(shifted(IDC_STATUS_LINE, 0, 0, 200, 0));
    EXPECT_TRUE(shifted(IDC_GROUP_AUTO_MONITOR, 0, 0, 200, 0));
    for (int id : {IDC_LOGIN, IDC_CHANGE_ADMIN_PASSWORD, IDC_SETTINGS, IDC_SEND_LOG,
                   IDC_ADD_ACCOUNT, IDC_EDIT_ACCOUNT, IDC_DELETE_ACCOUNT, IDC_LIST_ACCOUNTS,
                   IDC_GROUP_ADMIN, IDC_GROUP_MONITOR, IDC_GROUP_ACCOUNTS}) {
        // The right-hand column moves by the full width gained and keeps its size.
        EXPECT_TRUE(shifted(id, 200, 0, 200, 0)) << "control " << id;
    }
    // A control left out of the layout table stays where the template put it.
    EXPECT_TRUE(shifted(IDC_RESTART, 0, 0, 0, 0)) << "not in the table";
    EXPECT_TRUE(shifted(-1, 0, 0, 0, 0)) << "the banner";

    ::SetWindowPos(dialog, nullptr, 0, 0, size.cx, size.cy,
                   SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
    EXPECT_TRUE(SameLayout(original, ChildRects(dialog)));
}

// Minimising must not lay the controls out at a zero-sized client, and after restoring or
// maximising, a restore must put every control back where it started.
TEST_F(ConsoleWindowTest, MinimiseAndMaximiseThenRestoreLeaveEveryControlInPlace) {
    const HWND dialog = window.Handle();
    const std::map<int, RECT> original = ChildRects(dialog);

    ::ShowWindow(dialog, SW_MINIMIZE);
    PumpFor(50);
    EXPECT_TRUE(::IsIconic(dialog));
    EXPECT_TRUE(SameLayout(original, ChildRects(dialog)));
    ::ShowWindow(dialog, SW_RESTORE);
    PumpFor(50);
    EXPECT_TRUE(SameLayout(original, ChildRects(dialog)));

    ::ShowWindow(dialog, SW_MAXIMIZE);
    PumpFor(50);
    // Maximised, the pane must be larger on both edges than at the start.
    const RECT pane = ChildRect(Item(IDC_PANE));
    EXPECT_GT(pane.right, original.at(IDC_PANE).right);
    EXPECT_GT(pane.bottom, original.at(IDC_PANE).bottom);
    RECT client{};
    ::GetClientRect(dialog, &client);
    const RECT login = ChildRect(Item(IDC_LOGIN));
    const RECT recordedLogin = original.at(IDC_LOGIN);
    // Filled only after the restore below, so the right column's gap from the edge is compared
    // between the maximised and the restored window.
    RECT recordedClient{};
    // The right-hand column keeps its distance from the right edge.
    ::ShowWindow(dialog, SW_RESTORE);
    PumpFor(50);
    ::GetClientRect(dialog, &recordedClient);
    EXPECT_EQ(client.right - login.right, recordedClient.right - recordedLogin.right);
    EXPECT_TRUE(SameLayout(original, ChildRects(dialog)));
}

// WM_GETMINMAXINFO is sent directly with a zeroed structure, and the window must fill in its
// start-up size; a request for half that size is then clamped to it.
TEST_F(ConsoleWindowTest, TheWindowCannotBecomeSmallerThanAtStartUp) {
    const HWND dialog = window.Handle();
    const SIZE size = WindowSize();
    MINMAXINFO info{};
    ::SendMessageW(dialog, WM_GETMINMAXINFO, 0, reinterpret_cast<LPARAM>(&info));
    EXPECT_EQ(info.ptMinTrackSize.x, size.cx);
    EXPECT_EQ(info.ptMinTrackSize.y, size.cy);

    ::SetWindowPos(dialog, nullptr, 0, 0, size.cx / 2, size.cy / 2,
                   SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
    const SIZE clamped = WindowSize();
    EXPECT_EQ(clamped.cx, size.cx);
    EXPECT_EQ(clamped.cy, size.cy);
}

// ---- Display scale ------------------------------------------------------------------------

TEST_F(ConsoleWindowTest, AtTheUsualScaleThePicturesAreShownAtTheSizeTheyWereDrawn) {
    // At 96 DPI the pictures keep the size they were drawn at: a 213 by 89 banner, 24-pixel icons
    // and an 18-pixel status font.
    ASSERT_EQ(window.Dpi(), controls::kBaseDpi) << "the test prefix runs at 96 DPI";
    const SIZE banner = win::BitmapSize(window.Banner());
    EXPECT_EQ(banner.cx, 213);
    EXPECT_EQ(banner.cy, 89);
    for (const ButtonIcon& button : kConsoleButtonIcons)
        EXPECT_EQ(window.Button(button.controlId).IconWidth(), 24) << button.controlId;
    EXPECT_EQ(window.StatusLine().FontHeight(), 18);
}

TEST_F(ConsoleWindowTest, AMoveToAnotherScaleRedrawsEverythingAtItAndBackAgain) {
    const HWND dialog = window.Handle();
    const std::map<int, RECT> original = ChildRects(dialog);
    const SIZE size = WindowSize();
    const SIZE client = ClientSize(dialog);
    const int row = PaneRowHeight();
    const LONG font = FontHeightOf(Item(IDC_LOGIN));
    ASSERT_NE(font, 0);

    // 125 %: within the test desktop, and every length comes back exactly.
    ChangeDpi(dialog, 96, 120);
    PumpFor(50);
    EXPECT_EQ(window.Dpi(), 120);
    const std::map<int, RECT> scaled = ChildRects(dialog);
    for (const auto& [id, rect] : original) {
        // Skipped because the banner's size follows its scaled bitmap rather than the scaled
        // template rectangle.
        if (id == IDC_STATIC) continue;  // the banner takes its picture's size
        const Rect expected = controls::ScaleRectBetweenDpis(win::FromRECT(rect), 96, 120);
        EXPECT_EQ(win::FromRECT(scaled.at(id)), expected) << "control " << id;
    }
    EXPECT_EQ(PaneRowHeight(), controls::ScaleBetweenDpis(row, 96, 120));
    EXPECT_EQ(FontHeightOf(Item(IDC_LOGIN)), controls::ScaleBetweenDpis(font, 96, 120));
    EXPECT_EQ(FontHeightOf(Item(IDC_PANE)), controls::ScaleBetweenDpis(font, 96, 120));
    EXPECT_EQ(window.StatusLine().FontHeight(), 23);
    for (const ButtonIcon& button : kConsoleButtonIcons)
        EXPECT_EQ(window.Button(button.controlId).IconWidth(), 30) << button.controlId;
    // The banner fills the corner above the message frame.
    const SIZE banner = win::BitmapSize(window.Banner());
    const RECT bannerRect = scaled.at(IDC_STATIC);
    EXPECT_EQ(bannerRect.top + banner.cy, scaled.at(IDC_GROUP_MESSAGES).top);
    // Dividing by 213 turns this into a check that the banner's height is within one pixel of the
    // height that a 213:89 picture of that width would have.
    EXPECT_NEAR(banner.cx * 89, banner.cy * 213, 213) << "in proportion";
    EXPECT_LE(bannerRect.left + banner.cx, scaled.at(IDC_GROUP_AUTO_MONITOR).left);
    // The smallest window is now the scaled client in its frame: the size it was given.
    EXPECT_EQ(ClientSize(dialog).cx, controls::ScaleBetweenDpis(client.cx, 96, 120));
    EXPECT_EQ(ClientSize(dialog).cy, controls::ScaleBetweenDpis(client.cy, 96, 120));
    MINMAXINFO info{};
    ::SendMessageW(dialog, WM_GETMINMAXINFO, 0, reinterpret_cast<LPARAM>(&info));
    EXPECT_EQ(info.ptMinTrackSize.x, WindowSize().cx);
    EXPECT_EQ(info.ptMinTrackSize.y, WindowSize().cy);

    // Going back to 96 DPI must reproduce the layout, row height, font, window size and banner
    // exactly.
    ChangeDpi(dialog, 120, 96);
    PumpFor(50);
    EXPECT_EQ(window.Dpi(), 96);
    EXPECT_TRUE(SameLayout(original, ChildRects(dialog)));
    EXPECT_EQ(PaneRowHeight(), row);
    EXPECT_EQ(FontHeightOf(Item(IDC_LOGIN)), font);
    EXPECT_EQ(WindowSize().cx, size.cx);
    EXPECT_EQ(WindowSize().cy, size.cy);
    const SIZE back = win::BitmapSize(window.Banner());
    EXPECT_EQ(back.cx, 213);
    EXPECT_EQ(back.cy, 89);
}

// A window dragged across monitors of several scales comes back to where it started.
TEST_F(ConsoleWindowTest, AChainOfScalesBackToTheFirstLeavesNoDrift) {
    const HWND dialog = window.Handle();
    const std::map<int, RECT> original = ChildRects(dialog);
    const SIZE size = WindowSize();
    // One round is 96 to 144 to 192 to 120 and back to 96; each step rescales everything.
    const auto chain = [dialog] {
        ChangeDpi(dialog, 96, 144);
        ChangeDpi(dialog, 144, 192);
        ChangeDpi(dialog, 192, 120);
        ChangeDpi(dialog, 120, 96);
        PumpFor(20);
    };
    // A first round before the GDI count is taken lets objects made once and kept are left out of
    // it, so only growth from round to round counts.
    chain();
    const DWORD gdiObjects = ::GetGuiResources(::GetCurrentProcess(), GR_GDIOBJECTS);
    for (int round = 0; round < 3; ++round) chain();
    EXPECT_TRUE(SameLayout(original, ChildRects(dialog)));
    EXPECT_EQ(WindowSize().cx, size.cx);
    EXPECT_EQ(WindowSize().cy, size.cy);
    // Three more rounds must leave the GDI object count unchanged, so each round frees the fonts
    // and bitmaps it replaces.
    EXPECT_EQ(::GetGuiResources(::GetCurrentProcess(), GR_GDIOBJECTS), gdiObjects);
}

// The server strip opened at another scale takes the band of that scale, in the controls'
// font, follows the window back to the first scale, and closed leaves the window as it was.
TEST_F(ConsoleWindowTest, TheServerStripOpensAtAnyScaleAndClosesWithoutATrace) {
    const HWND dialog = window.Handle();
    const std::map<int, RECT> original = ChildRects(dialog);
    const SIZE size = WindowSize();
    ChangeDpi(dialog, 96, 144);
    // Two servers open the strip, with the one at index 1 selected.
    window.ShowServers({{1, "a", "127.0.0.1:25"}, {2, "b", "127.0.0.2:2525"}}, 1);
    const HWND list = Item(IDC_SERVER_STRIP);
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(FontHeightOf(list), FontHeightOf(Item(IDC_LOGIN)));
    EXPECT_EQ(window.Strip().Selected(), 1u);

    ChangeDpi(dialog, 144, 96);
    PumpFor(20);
    // The strip's band is measured at the scale the window has come back to.
    const int band = ServerStrip::BandHeight(96);
    const std::map<int, RECT> shown = ChildRects(dialog);
    for (const auto& [id, rect] : original) {
        // These three stay above the strip and are skipped; every other control moves down by
        // exactly one band.
        if (id == IDC_STATIC || id == IDC_STATUS_LINE || id == IDC_GROUP_AUTO_MONITOR) continue;
        RECT expected = rect;
        ::OffsetRect(&expected, 0, band);
        EXPECT_TRUE(SameRect(shown.at(id), expected)) << "control " << id;
    }
    const RECT strip = ChildRect(list);
    // The strip spans from the messages frame's left edge to the admin frame's right edge, sits
    // below the auto-monitor frame and ends above the shifted messages frame.
    EXPECT_EQ(strip.left, original.at(IDC_GROUP_MESSAGES).left);
    EXPECT_EQ(strip.right, original.at(IDC_GROUP_ADMIN).right);
    EXPECT_GE(ChildRect(Item(IDC_SERVER_STRIP_LABEL)).top,
              original.at(IDC_GROUP_AUTO_MONITOR).bottom);
    EXPECT_LE(strip.bottom, shown.at(IDC_GROUP_MESSAGES).top);
    EXPECT_EQ(FontHeightOf(list), FontHeightOf(Item(IDC_LOGIN)));

    // A list of one server closes the strip, and the window must return to its original layout and
    // size.
    window.ShowServers({{1, "a", "127.0.0.1:25"}}, 0);
    EXPECT_EQ(Item(IDC_SERVER_STRIP), nullptr);
    EXPECT_TRUE(SameLayout(original, ChildRects(dialog)));
    EXPECT_EQ(WindowSize().cx, size.cx);
    EXPECT_EQ(WindowSize().cy, size.cy);
}

// Maximised, the window keeps its size and the pane gives up the strip's room; restored, the
// window has grown by it.
TEST_F(ConsoleWindowTest, TheServerStripInAMaximisedWindowTakesThePanesRoom) {
    const HWND dialog = window.Handle();
    const SIZE size = WindowSize();
    const RECT pane = ChildRect(Item(IDC_PANE));
    ::ShowWindow(dialog, SW_MAXIMIZE);
    PumpFor(20);
    const SIZE maximised = WindowSize();
    const RECT maximisedPane = ChildRect(Item(IDC_PANE));
    // Opening the strip while maximised cannot grow the window, so the pane gives up the band at
    // its top and keeps its bottom.
    window.ShowServers({{1, "a", "127.0.0.1:25"}, {2, "b", "127.0.0.2:2525"}}, 0);
    const int band = ServerStrip::BandHeight(window.Dpi());
    EXPECT_EQ(WindowSize().cy, maximised.cy);
    EXPECT_EQ(ChildRect(Item(IDC_PANE)).top, maximisedPane.top + band);
    EXPECT_EQ(ChildRect(Item(IDC_PANE)).bottom, maximisedPane.bottom);

    ::ShowWindow(dialog, SW_RESTORE);
    PumpFor(20);
    // Once restored, the window is taller by one band and the whole pane moves down by it.
    EXPECT_EQ(WindowSize().cy, size.cy + band);
    EXPECT_EQ(ChildRect(Item(IDC_PANE)).top, pane.top + band);
    EXPECT_EQ(ChildRect(Item(IDC_PANE)).bottom, pane.bottom + band);
}

// The pane's rows and the controls' font are scaled from what the window opened with, not from
// the last scale: halves rounded up on the way would otherwise add up to a taller row.
TEST_F(ConsoleWindowTest, EveryScaleOfAChainHasTheRowsAndFontOfItsOwn) {
    const HWND dialog = window.Handle();
    const int row = PaneRowHeight();
    const LONG font = FontHeightOf(Item(IDC_LOGIN));
    // In each chain every step is compared with the value scaled straight from 96: a row of 15
    // goes to 22.5 at 144, rounded to 23, and 23 scaled on to 192 would give 31, while 15 scaled
    // from 96 gives 30.
    for (const std::vector<int>& chain :
         {std::vector<int>{96, 144, 192, 120, 96}, std::vector<int>{96, 120, 144, 96},
          std::vector<int>{96, 168, 120, 96}}) {
        for (std::size_t i = 1; i < chain.size(); ++i) {
            ChangeDpi(dialog, chain[i - 1], chain[i]);
            EXPECT_EQ(PaneRowHeight(), controls::ScaleBetweenDpis(row, 96, chain[i]))
                << "row " << row << " at " << chain[i] << ", step " << i;
            EXPECT_EQ(FontHeightOf(Item(IDC_LOGIN)), controls::ScaleBetweenDpis(font, 96, chain[i]))
                << "font " << font << " at " << chain[i] << ", step " << i;
        }
    }
}

// After a scale change the layout still follows the window: the pane stretches, the right
// column keeps its distance from the right edge.
TEST_F(ConsoleWindowTest, AfterAScaleChangeResizingStillStretchesThePane) {
    // Two scale changes in a row, then growing by 100 by 50 must still move the pane's edges and
    // the login button by exactly those amounts.
    const HWND dialog = window.Handle();
    ChangeDpi(dialog, 96, 144);
    ChangeDpi(dialog, 144, 120);
    PumpFor(20);
    const std::map<int, RECT> before = ChildRects(dialog);
    const SIZE size = WindowSize();
    ::SetWindowPos(dialog, nullptr, 0, 0, size.cx + 100, size.cy + 50,
                   SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
    const std::map<int, RECT> grown = ChildRects(dialog);
    EXPECT_EQ(grown.at(IDC_PANE).right - before.at(IDC_PANE).right, 100);
    EXPECT_EQ(grown.at(IDC_PANE).bottom - before.at(IDC_PANE).bottom, 50);
    EXPECT_EQ(grown.at(IDC_LOGIN).left - before.at(IDC_LOGIN).left, 100);
    // The right column moves only sideways.
    EXPECT_EQ(grown.at(IDC_LOGIN).top, before.at(IDC_LOGIN).top);
}

// WM_DPICHANGED from any caller: no rectangle leaves the window where it is; a DPI no display
// has is ignored, where it would shrink every length to nothing or past a list row's limit.
TEST_F(ConsoleWindowTest, AMalformedScaleChangeIsSurvivedAndLeavesTheLayout) {
    const HWND dialog = window.Handle();
    const std::map<int, RECT> original = ChildRects(dialog);
    const int row = PaneRowHeight();
    const LONG font = FontHeightOf(Item(IDC_LOGIN));

    ::SendMessageW(dialog, win::kDpiChangedMessage, MAKEWPARAM(144, 144), 0);
    EXPECT_TRUE(::IsWindow(dialog));
    ChangeDpi(dialog, 144, 96);
    PumpFor(50);
    EXPECT_TRUE(SameLayout(original, ChildRects(dialog)));

    const SIZE size = WindowSize();
    // The rectangles are inverted, spanning the whole int range, empty, and tiny far off screen;
    // INT_MIN is written as -2147483647 - 1 because 2147483648 has no int type.
    for (RECT absurd : {RECT{500, 500, 100, 100}, RECT{-2147483647 - 1, -2147483647 - 1, 2147483647, 2147483647},
                        RECT{0, 0, 0, 0}, RECT{30000, 30000, 30001, 30001}}) {
        ::SendMessageW(dialog, win::kDpiChangedMessage, MAKEWPARAM(96, 96),
                       reinterpret_cast<LPARAM>(&absurd));
        PumpFor(20);
        EXPECT_TRUE(::IsWindow(dialog));
        ::SetWindowPos(dialog, nullptr, 20, 20, size.cx, size.cy, SWP_NOZORDER | SWP_NOACTIVATE);
        EXPECT_TRUE(SameLayout(original, ChildRects(dialog))) << absurd.left;
    }

    // MAKEWPARAM keeps 16 bits, so 0xFFFF is the largest DPI that can be sent; all four values
    // must be ignored, leaving the window at 96 with its row height and font unchanged.
    for (const int absurd : {1, 2, 2000, 0xFFFF}) {
        ChangeDpi(dialog, 96, absurd);
        PumpFor(20);
        EXPECT_EQ(window.Dpi(), 96) << absurd;
        EXPECT_TRUE(SameLayout(original, ChildRects(dialog))) << absurd;
        EXPECT_EQ(PaneRowHeight(), row) << absurd;
        EXPECT_EQ(FontHeightOf(Item(IDC_LOGIN)), font) << absurd;
    }
}

// Minimised on one monitor, restored on another: the window comes back at the new scale's
// size with every control where that scale puts it.
TEST_F(ConsoleWindowTest, AScaleChangeWhileMinimisedTakesEffectOnRestore) {
    const HWND dialog = window.Handle();
    const std::map<int, RECT> original = ChildRects(dialog);
    const SIZE client = ClientSize(dialog);
    ::ShowWindow(dialog, SW_MINIMIZE);
    PumpFor(50);
    ASSERT_TRUE(::IsIconic(dialog));
    WINDOWPLACEMENT placement{};
    placement.length = sizeof placement;
    ::GetWindowPlacement(dialog, &placement);
    // The change is sent with the window's normal position, which is where it will restore to,
    // because a minimised window has no usable rectangle of its own.
    SendDpiChange(dialog, placement.rcNormalPosition, client, 96, 120);
    ::ShowWindow(dialog, SW_RESTORE);
    PumpFor(50);
    // On restore the client must have the 120 DPI size, and the pane the rectangle scaled from its
    // original one.
    EXPECT_EQ(ClientSize(dialog).cx, controls::ScaleBetweenDpis(client.cx, 96, 120));
    EXPECT_EQ(ClientSize(dialog).cy, controls::ScaleBetweenDpis(client.cy, 96, 120));
    const RECT pane = ChildRect(Item(IDC_PANE));
    EXPECT_EQ(win::FromRECT(pane),
              controls::ScaleRectBetweenDpis(win::FromRECT(original.at(IDC_PANE)), 96, 120));
}

}  // namespace
}  // namespace pelorin::testing
