// The message pane on a real list under Wine: the list shows exactly the model's entries and
// colours, stays at the cap, paints after a burst, and an error brings the window back.
#include <gtest/gtest.h>

#include <windows.h>

#include <string>

#include "console/message_pane_win32.h"
#include "pane_view_support.h"
#include "support/canvas.h"
#include "win/handles.h"

namespace pelorin {
namespace {

using testing::FixedClock;
using testing::ListMirrorsModel;
using testing::ListText;
using testing::PaneHost;
using testing::PumpMessages;

using PaneViewTest = testing::PaneWindowTest;

TEST_F(PaneViewTest, TheListShowsEveryEntryInItsColourAndSelectsTheNewest) {
    pane.AddLine("\xe6\xad\xa1\xe8\xbf\x8e", 0, 0, 255);
    pane.AddSeparator();
    // Each report adds its entry and a separator. Six reports after the first two rows fill rows 2
    // to 13, which puts the last report at row 12.
    for (const char* report : {"|||220 ready", "HELO console", "L|||alt", "WARNlate",
                               "  ERR-refused\r\n", "50%% done"}) {
        pane.Report(report);
    }
    EXPECT_TRUE(ListMirrorsModel(pane));
    EXPECT_EQ(ListText(pane.ListHandle(), 0), L"[09:05:07] \x6b61\x8fce");
    // A COLORREF keeps red in its low byte and blue in its third, so the values 0, 0, 255 given to
    // AddLine read back as 0xFF0000.
    EXPECT_EQ(::SendMessageW(pane.ListHandle(), LB_GETITEMDATA, 0, 0), 0xFF0000);
    EXPECT_EQ(ListText(pane.ListHandle(), 12), L"[09:05:07] 50% done");
}

TEST_F(PaneViewTest, AFloodKeepsTheListAtTheCapWithTheNewestInView) {
    // 1200 reports make 2400 rows, far past the cap, so the oldest rows have to go.
    for (int i = 0; i < 1200; ++i) pane.Report("|||line " + std::to_string(i));
    PumpMessages();
    const HWND list = pane.ListHandle();
    // The newest line sits at row 499 and its separator at row 500, and that separator is the
    // selected row.
    ASSERT_EQ(::SendMessageW(list, LB_GETCOUNT, 0, 0), 501);
    EXPECT_TRUE(ListMirrorsModel(pane));
    EXPECT_EQ(ListText(list, 499), L"[09:05:07] line 1199");
    EXPECT_EQ(::SendMessageW(list, LB_GETCURSEL, 0, 0), 500);

    RECT client{}, newest{};
    ::GetClientRect(list, &client);
    ::SendMessageW(list, LB_GETITEMRECT, 500, reinterpret_cast<LPARAM>(&newest));
    // Both edges of the selected row lie inside the client area, so the row is fully visible and
    // not just reached by the top index.
    EXPECT_GE(newest.top, 0);
    EXPECT_LE(newest.bottom, client.bottom) << "the selected newest entry is scrolled into view";
}

// The list's newest (selected) row, read back from the screen, shows the selection colour.
bool NewestRowIsOnScreen(HWND list) {
    const LRESULT newest = ::SendMessageW(list, LB_GETCURSEL, 0, 0);
    RECT row{};
    ::SendMessageW(list, LB_GETITEMRECT, static_cast<WPARAM>(newest),
                   reinterpret_cast<LPARAM>(&row));
    testing::Canvas canvas(row.right - row.left, row.bottom - row.top, RGB(255, 0, 255));
    canvas.CopyFrom(list, {row.left, row.top});
    // Requiring more highlight-coloured pixels than the row has columns asks for more than one
    // pixel row of the selection colour, so a frozen or unpainted row fails.
    return canvas.Count(::GetSysColor(COLOR_HIGHLIGHT)) > canvas.Width();
}

TEST_F(PaneViewTest, ABurstSuspendsRedrawUntilTheQueueIsReadThenPaintsTheNewestEntry) {
    const HWND list = pane.ListHandle();
    // 100 reports in a row, with no message handled between them, are enough to make the pane
    // suspend redraw.
    for (int i = 0; i < 100; ++i) pane.Report("|||line " + std::to_string(i));
    EXPECT_TRUE(pane.RedrawSuspended());
    PumpMessages();
    EXPECT_FALSE(pane.RedrawSuspended());
    // No invalid region is left, so the pump let the list paint once redraw came back.
    EXPECT_FALSE(::GetUpdateRect(list, nullptr, FALSE)) << "the list has painted";
    // 100 reports make 200 rows, so the selection is index 199, the last separator.
    EXPECT_EQ(::SendMessageW(list, LB_GETCURSEL, 0, 0), 199);
    EXPECT_TRUE(NewestRowIsOnScreen(list));

    pane.AddPlain("one more");
    EXPECT_FALSE(pane.RedrawSuspended()) << "a short burst keeps redraw on";
}

TEST_F(PaneViewTest, AShortBurstShowsWhileOnlyPaintMessagesAreHandled) {
    const HWND list = pane.ListHandle();
    // As a session does before it waits for its connect, handling paint messages only.
    pane.Report(
        "\xe9\x80\xa3\xe7\xb7\x9a\xe5\x88\xb0 SMTP \xe4\xbc\xba\xe6\x9c\x8d\xe5\x99\xa8...");
    // Twenty slices of about 5 ms each handle only WM_PAINT and leave every other queued message
    // in place; the newest row must show without those messages.
    for (int slice = 0; slice < 20; ++slice) {
        MSG msg;
        while (::PeekMessageW(&msg, nullptr, WM_PAINT, WM_PAINT, PM_REMOVE)) {
            ::DispatchMessageW(&msg);
        }
        ::Sleep(5);
    }
    EXPECT_FALSE(::GetUpdateRect(list, nullptr, FALSE));
    EXPECT_TRUE(NewestRowIsOnScreen(list));
    // The rest of the queue is handled last, so nothing the pane posted is left for a later test.
    PumpMessages();
}

TEST_F(PaneViewTest, AnErrorShowsTheHiddenWindowOrAsksTheOwner) {
    ::ShowWindow(host.Handle(), SW_HIDE);
    // A warning leaves the hidden window hidden; only the error that follows brings it back.
    pane.Report("WARNnot yet");
    EXPECT_FALSE(::IsWindowVisible(host.Handle()));
    pane.Report("ERR-connection refused");
    EXPECT_TRUE(::IsWindowVisible(host.Handle()));

    int requests = 0;
    // Once a handler is set, an error calls the handler instead of showing the window, and it is
    // called exactly once.
    pane.SetShowWindowHandler([&requests] { ++requests; });
    ::ShowWindow(host.Handle(), SW_HIDE);
    pane.Report("ERR-again");
    EXPECT_EQ(requests, 1);
    EXPECT_FALSE(::IsWindowVisible(host.Handle())) << "the owner decides";
}

TEST(PaneView, EntriesWrittenBeforeTheListExistsAreShownOnceAttached) {
    MessagePane pane(FixedClock);
    pane.AddLine("early", 0, 0, 255);
    // A pane with no list yet still records what it is given in its model.
    pane.Report("ERR-nobody to show yet");
    // The line, plus the error and its separator, make three entries.
    ASSERT_EQ(pane.Model().Entries().size(), 3u);

    PaneHost host(pane);
    ASSERT_TRUE(host.CreateModeless(nullptr));
    ASSERT_TRUE(host.attached);
    // Attaching fills the new list from the model's entries.
    EXPECT_TRUE(ListMirrorsModel(pane));
    pane.AddWarning("late");
    PumpMessages();
    EXPECT_TRUE(ListMirrorsModel(pane));
    // The warning and its separator bring the count from three to five.
    EXPECT_EQ(::SendMessageW(pane.ListHandle(), LB_GETCOUNT, 0, 0), 5);
}

}  // namespace
}  // namespace pelorin
