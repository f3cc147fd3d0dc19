// The pane's picture against its content, under Wine: after single lines, bursts and a
// rebuild, what the list shows on screen is what a full repaint of its rows shows, the rows
// are the model's, and a reader who scrolled up keeps his place until he is back at the end.
#include <gtest/gtest.h>

#include <windows.h>

#include <string>
#include <vector>

#include "console/message_pane_win32.h"
#include "console_test_support.h"
#include "pane_view_support.h"
#include "support/canvas.h"
#include "support/differing_rows.h"
#include "win/handles.h"

namespace pelorin {
namespace {

using testing::Canvas;
using testing::DifferingRows;
using testing::ListMirrorsModel;
using testing::ListText;
using testing::NewestInView;
using testing::PumpMessages;

using PanePictureTest = testing::PaneWindowTest;

// What the list shows now equals what it shows once every row has been painted afresh. A row
// the list forgot to repaint after its content moved keeps old pixels and fails this.
// Everything queued is handled first unless `pumpFirst` is false.
::testing::AssertionResult PictureIsTrue(HWND list, bool pumpFirst = true) {
    if (pumpFirst) PumpMessages();
    RECT client{};
    ::GetClientRect(list, &client);
    const Canvas shown(client.right, client.bottom, RGB(255, 0, 255));
    shown.CopyFrom(list);
    ::RedrawWindow(list, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_UPDATENOW);
    const Canvas repainted(client.right, client.bottom, RGB(255, 0, 255));
    repainted.CopyFrom(list);
    if (shown.SameAs(repainted)) return ::testing::AssertionSuccess();
    const auto rowHeight = static_cast<int>(::SendMessageW(list, LB_GETITEMHEIGHT, 0, 0));
    const std::vector<int> wrongRows =
        DifferingRows(client.right, client.bottom, rowHeight,
                      [&](int x, int y) { return shown.Pixel(x, y) == repainted.Pixel(x, y); });
    return ::testing::AssertionFailure()
           << wrongRows.size() << " rows on screen differ from a full repaint of the list";
}

int TopIndex(HWND list) {
    return static_cast<int>(::SendMessageW(list, LB_GETTOPINDEX, 0, 0));
}

// As the user's scroll bar does it.
void Scroll(HWND list, WORD how) {
    ::SendMessageW(list, WM_VSCROLL, MAKEWPARAM(how, 0), 0);
    PumpMessages();
}

TEST_F(PanePictureTest, SingleLinesAtTheCapShowTheTrueRows) {
    const HWND list = pane.ListHandle();
    for (int i = 0; i < 520; ++i) pane.AddPlain("filling " + std::to_string(i));
    PumpMessages();
    ASSERT_TRUE(ListMirrorsModel(pane));
    ASSERT_TRUE(PictureIsTrue(list));
    // From here every line drops the oldest entries: each visible row's content moves up.
    for (int i = 0; i < 6; ++i) {
        SCOPED_TRACE(i);
        pane.AddPlain("single " + std::to_string(i));
        EXPECT_TRUE(ListMirrorsModel(pane));
        EXPECT_TRUE(PictureIsTrue(list));
        EXPECT_TRUE(NewestInView(list));
    }
}

TEST_F(PanePictureTest, BurstsOfEverySizeAndTheRebuildShowTheTrueRows) {
    const HWND list = pane.ListHandle();
    for (const int burst : {3, 40, 480, 1500, 7}) {
        SCOPED_TRACE(burst);
        for (int i = 0; i < burst; ++i) pane.Report("|||burst line " + std::to_string(i));
        PumpMessages();
        EXPECT_FALSE(pane.RedrawSuspended());
        EXPECT_TRUE(ListMirrorsModel(pane));
        EXPECT_TRUE(PictureIsTrue(list));
        EXPECT_TRUE(NewestInView(list));
    }
}

TEST_F(PanePictureTest, LinesWrittenWhileOnlyPaintIsHandledShowTheTrueRows) {
    const HWND list = pane.ListHandle();
    for (int i = 0; i < 510; ++i) pane.AddPlain("filling " + std::to_string(i));
    PumpMessages();
    // A session's connect wait: two lines, then only paint messages until it is over.
    pane.AddPlain("connecting");
    pane.Report("ERR-refused");
    MSG msg;
    while (::PeekMessageW(&msg, nullptr, WM_PAINT, WM_PAINT, PM_REMOVE)) ::DispatchMessageW(&msg);
    EXPECT_TRUE(PictureIsTrue(list, false));
    EXPECT_TRUE(ListMirrorsModel(pane));
    PumpMessages();
}

TEST_F(PanePictureTest, AReaderWhoScrolledUpKeepsHisRowsUntilHeIsBackAtTheEnd) {
    const HWND list = pane.ListHandle();
    for (int i = 0; i < 200; ++i) pane.AddPlain("line " + std::to_string(i));
    PumpMessages();
    Scroll(list, SB_PAGEUP);
    Scroll(list, SB_PAGEUP);
    const int top = TopIndex(list);
    const std::wstring read = ListText(list, top);
    ASSERT_FALSE(NewestInView(list));

    pane.AddPlain("while reading");
    pane.Report("ERR-while reading");
    PumpMessages();
    EXPECT_EQ(TopIndex(list), top);
    EXPECT_EQ(ListText(list, TopIndex(list)), read);
    EXPECT_TRUE(ListMirrorsModel(pane));
    EXPECT_TRUE(PictureIsTrue(list));

    // At the cap the oldest entries go; the rows being read stay in place on screen.
    for (int i = 0; i < 320; ++i) pane.AddPlain("more " + std::to_string(i));
    PumpMessages();
    ASSERT_EQ(pane.Model().Entries().size(), kPaneCapacity);
    EXPECT_EQ(ListText(list, TopIndex(list)), read);
    pane.AddPlain("one more at the cap");
    PumpMessages();
    EXPECT_EQ(ListText(list, TopIndex(list)), read);
    EXPECT_TRUE(ListMirrorsModel(pane));
    EXPECT_TRUE(PictureIsTrue(list));

    // Back at the end: the pane follows the newest again.
    Scroll(list, SB_BOTTOM);
    ASSERT_TRUE(NewestInView(list));
    pane.AddPlain("after reading");
    PumpMessages();
    EXPECT_TRUE(NewestInView(list));
    EXPECT_EQ(ListText(list, pane.Model().Selected() - 1), L"[09:05:07] after reading");
    EXPECT_TRUE(ListMirrorsModel(pane));
    EXPECT_TRUE(PictureIsTrue(list));
}

}  // namespace
}  // namespace pelorin
