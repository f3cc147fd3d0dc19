// What the reader does to the pane under Wine, with the messages his mouse and keys send the
// list: whether the pane follows its newest row is his doing alone (a resize keeps a following
// pane at its newest row), a right click selects the row under the pointer first, his rows
// stay selected and in place while entries come, and copy takes lines, never separators alone.
#include <gtest/gtest.h>

#include <windows.h>

#include <string>
#include <vector>

#include "console/pane_text.h"
#include "console_test_support.h"
#include "pane_view_support.h"
#include "support/canvas.h"
#include "win/clipboard.h"
#include "win/text.h"

namespace pelorin {
namespace {

using testing::ClipboardText;
using testing::ListMirrorsModel;
using testing::NewestInView;
using testing::PumpMessages;

class PaneReaderTest : public testing::PaneWindowTest {
protected:
    HWND List() const { return pane.ListHandle(); }
    int Top() const { return static_cast<int>(::SendMessageW(List(), LB_GETTOPINDEX, 0, 0)); }
    int Count() const { return static_cast<int>(::SendMessageW(List(), LB_GETCOUNT, 0, 0)); }

    void Write(int lines, const std::string& text = "line ") {
        for (int i = 0; i < lines; ++i) pane.AddPlain(text + std::to_string(i));
        PumpMessages();
    }
    // The centre of the row in the list's client coordinates, as a mouse message carries it.
    LPARAM RowPoint(int row) const {
        RECT rect{};
        ::SendMessageW(List(), LB_GETITEMRECT, static_cast<WPARAM>(row),
                       reinterpret_cast<LPARAM>(&rect));
        return MAKELPARAM((rect.left + rect.right) / 2, (rect.top + rect.bottom) / 2);
    }
    void Click(int row) {
        ::SendMessageW(List(), WM_LBUTTONDOWN, MK_LBUTTON, RowPoint(row));
        ::SendMessageW(List(), WM_LBUTTONUP, 0, RowPoint(row));
        PumpMessages();
    }
    void RightClick(LPARAM at) {
        ::SendMessageW(List(), WM_RBUTTONDOWN, MK_RBUTTON, at);
        PumpMessages();
    }
    std::vector<int> Selected() const { return pane.SelectedRows(); }
    // The list's height set as the window's layout sets it on a resize or a DPI change.
    void ResizeList(int height) {
        RECT rect{};
        ::GetWindowRect(List(), &rect);
        ::SetWindowPos(List(), nullptr, 0, 0, rect.right - rect.left, height,
                       SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
        PumpMessages();
    }
    int ListHeight() const {
        RECT rect{};
        ::GetWindowRect(List(), &rect);
        return rect.bottom - rect.top;
    }
};

TEST_F(PaneReaderTest, AResizeKeepsAFollowingPaneAtItsNewestRow) {
    Write(200);
    ASSERT_TRUE(NewestInView(List()));
    const int height = ListHeight();
    // Smaller, then larger, as a window dragged by its corner; each time the next entry as well.
    for (const int newHeight : {height / 2, height / 3, height, height * 3 / 2}) {
        SCOPED_TRACE(newHeight);
        ResizeList(newHeight);
        EXPECT_TRUE(NewestInView(List())) << "right after the resize";
        pane.AddError("無法連線到遠端伺服器");
        PumpMessages();
        EXPECT_TRUE(NewestInView(List())) << "after the next entry";
        EXPECT_TRUE(ListMirrorsModel(pane));
    }
}

TEST_F(PaneReaderTest, AReaderWhoScrolledAwayStaysWhereHeIsThroughAResize) {
    Write(200);
    ::SendMessageW(List(), WM_VSCROLL, MAKEWPARAM(SB_PAGEUP, 0), 0);
    ::SendMessageW(List(), WM_VSCROLL, MAKEWPARAM(SB_PAGEUP, 0), 0);
    PumpMessages();
    const int top = Top();
    ResizeList(ListHeight() / 2);
    Write(5, "more ");
    EXPECT_EQ(Top(), top);
    EXPECT_FALSE(NewestInView(List()));
    // Back at the end with the wheel's last turn or the bar: following again.
    ::SendMessageW(List(), WM_VSCROLL, MAKEWPARAM(SB_BOTTOM, 0), 0);
    Write(3, "after ");
    EXPECT_TRUE(NewestInView(List()));
}

TEST_F(PaneReaderTest, AClickedRowStaysSelectedAndInPlaceWhileEntriesComeUntilEsc) {
    Write(60);
    const int row = (Top() + 2) & ~1;  // a line, not a separator
    const std::wstring text = testing::ListText(List(), row);
    Click(row);
    ASSERT_EQ(Selected(), std::vector<int>{row});
    const int top = Top();
    Write(10, "new ");
    EXPECT_EQ(Selected(), std::vector<int>{row}) << "not replaced by the newest separator";
    EXPECT_EQ(Top(), top);
    // At the cap the oldest rows go; his row keeps its place on screen and its selection.
    Write(200, "flood ");
    ASSERT_EQ(Count(), static_cast<int>(kPaneCapacity));
    ASSERT_EQ(Selected().size(), 1u);
    EXPECT_EQ(testing::ListText(List(), Selected().front()), text);
    EXPECT_EQ(Selected().front() - Top(), row - top);

    ::SendMessageW(List(), WM_KEYDOWN, VK_ESCAPE, 0);
    Write(2, "followed ");
    EXPECT_EQ(Selected(), std::vector<int>{Count() - 1});
    EXPECT_TRUE(NewestInView(List()));
    EXPECT_TRUE(ListMirrorsModel(pane));
}

TEST_F(PaneReaderTest, AClickOnTheNewestRowFollowsAgain) {
    Write(60);
    Click(Top() + 1);
    Click(Count() - 1);
    Write(4, "next ");
    EXPECT_EQ(Selected(), std::vector<int>{Count() - 1});
    EXPECT_TRUE(NewestInView(List()));
}

TEST_F(PaneReaderTest, ARightClickSelectsTheRowUnderThePointerUnlessItIsSelectedAlready) {
    pane.AddReply("220 ready");
    pane.AddError("refused");  // reply, separator, error, separator: the pane selects row 3
    PumpMessages();
    ASSERT_EQ(Selected(), std::vector<int>{3});

    RightClick(RowPoint(0));
    EXPECT_EQ(Selected(), std::vector<int>{0});
    EXPECT_EQ(::GetFocus(), List()) << "Ctrl+C after the menu goes to the list";
    EXPECT_TRUE(pane.CopySelection());
    EXPECT_EQ(ClipboardText(), win::Widen(PaneText(pane.Model().Entries(), {0})));
    EXPECT_NE(ClipboardText().find(L"] 220 ready\r\n"), std::wstring::npos);

    // Inside a selection of several rows: the selection stays for the menu to copy.
    ::SendMessageW(List(), WM_LBUTTONDOWN, MK_LBUTTON, RowPoint(0));
    ::SendMessageW(List(), WM_LBUTTONUP, 0, RowPoint(0));
    ::SendMessageW(List(), WM_LBUTTONDOWN, MK_LBUTTON | MK_SHIFT, RowPoint(2));
    ::SendMessageW(List(), WM_LBUTTONUP, MK_SHIFT, RowPoint(2));
    ASSERT_EQ(Selected(), (std::vector<int>{0, 1, 2}));
    RightClick(RowPoint(1));
    EXPECT_EQ(Selected(), (std::vector<int>{0, 1, 2}));
    // Below the last row: nothing under the pointer, the selection stays.
    RECT client{};
    ::GetClientRect(List(), &client);
    RightClick(MAKELPARAM(10, client.bottom - 2));
    EXPECT_EQ(Selected(), (std::vector<int>{0, 1, 2}));
    // The new entries keep it.
    pane.AddPlain("later");
    PumpMessages();
    EXPECT_EQ(Selected(), (std::vector<int>{0, 1, 2}));
}

TEST_F(PaneReaderTest, SeparatorsAloneCopyNothingAndLeaveTheClipboardAsItWas) {
    pane.AddReply("220 ready");
    PumpMessages();
    ASSERT_TRUE(win::SetClipboardText(List(), "before"));
    RightClick(RowPoint(1));  // the separator below the line
    ASSERT_EQ(Selected(), std::vector<int>{1});
    EXPECT_EQ(pane.SelectionText(), "");
    EXPECT_FALSE(pane.CopySelection());
    EXPECT_EQ(ClipboardText(), L"before");
}

TEST_F(PaneReaderTest, ABurstLeavesTheFrozenListsPixelsAloneUntilItEnds) {
    Write(300);
    RECT area{};
    ::GetClientRect(List(), &area);
    ::MapWindowPoints(List(), nullptr, reinterpret_cast<POINT*>(&area), 2);
    const testing::Canvas before(area.right - area.left, area.bottom - area.top, RGB(255, 0, 255));
    const testing::Canvas during(area.right - area.left, area.bottom - area.top, RGB(255, 0, 255));
    // Paint handled as while a session waits for its connect, the burst's end note left queued.
    const auto paintOnly = [] {
        MSG msg;
        while (::PeekMessageW(&msg, nullptr, WM_PAINT, WM_PAINT, PM_REMOVE))
            ::DispatchMessageW(&msg);
    };
    // The burst's first entries are drawn as they come; what follows freezes the list.
    for (std::size_t i = 0; i < MessagePane::kLiveBurstEntries; ++i)
        pane.AddLine("live " + std::to_string(i), 0, 0, 255);
    paintOnly();
    ASSERT_FALSE(pane.RedrawSuspended());
    before.CopyFrom(nullptr, {area.left, area.top});
    for (int i = 0; i < 60; ++i) pane.Report("|||burst " + std::to_string(i));
    ASSERT_TRUE(pane.RedrawSuspended());
    paintOnly();
    during.CopyFrom(nullptr, {area.left, area.top});
    EXPECT_TRUE(during.SameAs(before)) << "the list's pixels moved during the burst";
    PumpMessages();
    EXPECT_FALSE(pane.RedrawSuspended());
    EXPECT_TRUE(NewestInView(List()));
    EXPECT_TRUE(ListMirrorsModel(pane));
}

}  // namespace
}  // namespace pelorin
