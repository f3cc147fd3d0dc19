// A resizable dialog that is not the console, on one of the account templates under Wine: a
// change of display scale moves, sizes and re-fonts its controls and its smallest size on its
// own, and the window hears of it only to redraw what it draws itself.
#include <gtest/gtest.h>

#include <windows.h>

#include <ostream>
#include <utility>
#include <vector>

#include "controls/dpi_scale.h"
#include "controls/resizable_dialog_win32.h"
#include "resources/resource_ids.h"
#include "support/child_rect.h"
#include "support/dpi_change.h"
#include "support/message_pump.h"
#include "support/screen_lock.h"
#include "win/child_windows.h"
#include "win/dpi.h"
#include "win/rect.h"

namespace pelorin {

void PrintTo(const Rect& r, std::ostream* out) {
    *out << "(" << r.left << ", " << r.top << ", " << r.right << ", " << r.bottom << ")";
}

namespace testing {
namespace {

using controls::LayoutEntry;

// The entries stretch with the window; the buttons keep to its lower right corner.
constexpr LayoutEntry kAccountLayout[] = {
    {IDC_ADD_ACCOUNT_NAME, controls::StretchX},    {IDC_ADD_ACCOUNT_PASSWORD, controls::StretchX},
    {IDC_ADD_ACCOUNT_CONFIRM, controls::StretchX}, {IDOK, controls::MoveX | controls::MoveY},
    {IDCANCEL, controls::MoveX | controls::MoveY}, controls::kLayoutEnd,
};

class PlainResizableDialog : public controls::ResizableDialog {
public:
    PlainResizableDialog() : controls::ResizableDialog(IDD_ADD_ACCOUNT) {}

    // Each call of the window's own redraw: the DPI it left and the one it is at.
    std::vector<std::pair<int, int>> redraws;

protected:
    bool OnInitDialog() override {
        InitLayout(true, WS_THICKFRAME);
        return true;
    }
    void OnOK() override {}
    void OnCancel() override {}
    const LayoutEntry* GetLayoutTable() const override { return kAccountLayout; }
    void OnDpiChanged(int oldDpi, int newDpi) override { redraws.emplace_back(oldDpi, newDpi); }
};

using Layout = std::vector<Rect>;

// Every child's rectangle in the client, in the order of the children (the template's
// statics have one id between them).
Layout LayoutOf(HWND dialog) {
    Layout layout;
    for (const HWND child : win::ChildWindows(dialog))
        layout.push_back(win::FromRECT(ChildRect(child)));
    return layout;
}

Layout Scaled(const Layout& layout, int fromDpi, int toDpi) {
    Layout scaled;
    for (const Rect& rect : layout)
        scaled.push_back(controls::ScaleRectBetweenDpis(rect, fromDpi, toDpi));
    return scaled;
}

SIZE WindowSize(HWND window) {
    RECT r{};
    ::GetWindowRect(window, &r);
    return {r.right - r.left, r.bottom - r.top};
}

SIZE MinTrackSize(HWND window) {
    MINMAXINFO info{};
    ::SendMessageW(window, WM_GETMINMAXINFO, 0, reinterpret_cast<LPARAM>(&info));
    return {info.ptMinTrackSize.x, info.ptMinTrackSize.y};
}

// A size as gtest compares and prints it.
std::pair<int, int> Dims(SIZE size) {
    return {size.cx, size.cy};
}

SIZE ScaledSize(SIZE size, int fromDpi, int toDpi) {
    return {controls::ScaleBetweenDpis(size.cx, fromDpi, toDpi),
            controls::ScaleBetweenDpis(size.cy, fromDpi, toDpi)};
}

class ResizableDialogDpiTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(screen.Held());
        ASSERT_TRUE(dialog.CreateModeless(nullptr));
        ::SetWindowPos(Handle(), HWND_TOPMOST, 40, 40, 0, 0,
                       SWP_NOSIZE | SWP_SHOWWINDOW | SWP_NOACTIVATE);
        PumpFor(50);
        ASSERT_EQ(dialog.Dpi(), controls::kBaseDpi) << "the test prefix runs at 96 DPI";
    }

    HWND Handle() const { return dialog.Handle(); }
    LONG NameFont() const { return FontHeightOf(dialog.Item(IDC_ADD_ACCOUNT_NAME)); }

    ScreenLock screen;  // first member: taken before the window exists, released after it
    PlainResizableDialog dialog;
};

// 150 % and back: the children, the controls' font, the client and the smallest window at
// the new scale, the anchors still working there, and every length as it was on return.
TEST_F(ResizableDialogDpiTest, ScalesChildrenFontAndMinimumAndComesBackExactly) {
    const Layout original = LayoutOf(Handle());
    const SIZE client = ClientSize(Handle());
    const SIZE size = WindowSize(Handle());
    const LONG font = NameFont();
    ASSERT_NE(font, 0);
    ASSERT_EQ(Dims(MinTrackSize(Handle())), Dims(size));

    ChangeDpi(Handle(), 96, 144);
    PumpFor(20);
    EXPECT_EQ(dialog.Dpi(), 144);
    EXPECT_EQ(LayoutOf(Handle()), Scaled(original, 96, 144));
    EXPECT_EQ(NameFont(), controls::ScaleBetweenDpis(font, 96, 144));
    EXPECT_EQ(FontHeightOf(dialog.Item(IDOK)), controls::ScaleBetweenDpis(font, 96, 144));
    EXPECT_EQ(Dims(ClientSize(Handle())), Dims(ScaledSize(client, 96, 144)));
    const SIZE scaledSize = WindowSize(Handle());
    EXPECT_EQ(Dims(MinTrackSize(Handle())), Dims(scaledSize))
        << "the smallest window is the scaled one";
    ::SetWindowPos(Handle(), nullptr, 0, 0, scaledSize.cx - 30, scaledSize.cy - 20,
                   SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
    EXPECT_EQ(Dims(WindowSize(Handle())), Dims(scaledSize))
        << "not smaller than the scaled minimum";

    // The anchors work from the scaled layout.
    const Layout scaled = LayoutOf(Handle());
    const auto at = [this](int id) { return win::FromRECT(ChildRect(dialog.Item(id))); };
    const Rect name = at(IDC_ADD_ACCOUNT_NAME);
    const Rect ok = at(IDOK);
    ::SetWindowPos(Handle(), nullptr, 0, 0, scaledSize.cx + 40, scaledSize.cy + 30,
                   SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
    EXPECT_EQ(at(IDC_ADD_ACCOUNT_NAME), (Rect{name.left, name.top, name.right + 40, name.bottom}));
    EXPECT_EQ(at(IDOK), ok.Offset(40, 30));
    ::SetWindowPos(Handle(), nullptr, 0, 0, scaledSize.cx, scaledSize.cy,
                   SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
    EXPECT_EQ(LayoutOf(Handle()), scaled);

    ChangeDpi(Handle(), 144, 96);
    PumpFor(20);
    EXPECT_EQ(dialog.Dpi(), 96);
    EXPECT_EQ(LayoutOf(Handle()), original);
    EXPECT_EQ(NameFont(), font);
    EXPECT_EQ(Dims(ClientSize(Handle())), Dims(client));
    EXPECT_EQ(Dims(WindowSize(Handle())), Dims(size));
    EXPECT_EQ(Dims(MinTrackSize(Handle())), Dims(size));
    const std::vector<std::pair<int, int>> expected = {{96, 144}, {144, 96}};
    EXPECT_EQ(dialog.redraws, expected);
}

// Any process may send the message. A DPI no display has changes nothing and is not passed on;
// the ends of the range are scales like any other; the same DPI only moves the window.
TEST_F(ResizableDialogDpiTest, IgnoresADpiNoDisplayHasAndTakesTheEndsOfTheRange) {
    const Layout original = LayoutOf(Handle());
    const SIZE size = WindowSize(Handle());
    const LONG font = NameFont();

    for (const int absurd : {0, 1, 47, 481, 2000, 0xFFFF}) {
        ChangeDpi(Handle(), 96, absurd);
        PumpFor(10);
        EXPECT_EQ(dialog.Dpi(), 96) << absurd;
        EXPECT_EQ(LayoutOf(Handle()), original) << absurd;
        EXPECT_EQ(NameFont(), font) << absurd;
        EXPECT_EQ(Dims(WindowSize(Handle())), Dims(size)) << absurd;
        EXPECT_EQ(Dims(MinTrackSize(Handle())), Dims(size)) << absurd;
    }
    EXPECT_TRUE(dialog.redraws.empty());

    RECT moved{};
    ::GetWindowRect(Handle(), &moved);
    ::OffsetRect(&moved, 30, 20);
    SendDpiChange(Handle(), moved, ClientSize(Handle()), 96, 96);
    RECT now{};
    ::GetWindowRect(Handle(), &now);
    EXPECT_EQ(win::FromRECT(now), win::FromRECT(moved)) << "the same DPI places the window";
    EXPECT_EQ(LayoutOf(Handle()), original);
    EXPECT_TRUE(dialog.redraws.empty());

    // Back at 96 the window is given its rectangle from before: a client of odd length at 50 %
    // would otherwise come back a pixel larger than it left.
    for (const int edge : {48, 480}) {
        ChangeDpi(Handle(), 96, edge);
        PumpFor(10);
        EXPECT_EQ(dialog.Dpi(), edge);
        EXPECT_EQ(NameFont(), controls::ScaleBetweenDpis(font, 96, edge)) << edge;
        ::SendMessageW(Handle(), win::kDpiChangedMessage, MAKEWPARAM(96, 96),
                       reinterpret_cast<LPARAM>(&now));
        PumpFor(10);
        EXPECT_EQ(dialog.Dpi(), 96);
        EXPECT_EQ(LayoutOf(Handle()), original) << edge;
        EXPECT_EQ(NameFont(), font) << edge;
        EXPECT_EQ(Dims(WindowSize(Handle())), Dims(size)) << edge;
    }
    const std::vector<std::pair<int, int>> expected = {{96, 48}, {48, 96}, {96, 480}, {480, 96}};
    EXPECT_EQ(dialog.redraws, expected);
}

// Minimised on one monitor, restored on another: the rectangle given is the restored one.
TEST_F(ResizableDialogDpiTest, AChangeWhileMinimisedTakesEffectOnRestore) {
    const Layout original = LayoutOf(Handle());
    const SIZE client = ClientSize(Handle());
    ::ShowWindow(Handle(), SW_MINIMIZE);
    PumpFor(50);
    ASSERT_TRUE(::IsIconic(Handle()));
    WINDOWPLACEMENT placement{};
    placement.length = sizeof placement;
    ::GetWindowPlacement(Handle(), &placement);
    RECT icon{};
    ::GetWindowRect(Handle(), &icon);
    SendDpiChange(Handle(), placement.rcNormalPosition, client, 96, 144);
    EXPECT_TRUE(::IsIconic(Handle()));
    RECT iconAfter{};
    ::GetWindowRect(Handle(), &iconAfter);
    EXPECT_EQ(win::FromRECT(iconAfter), win::FromRECT(icon)) << "the icon stays where it is";
    ::ShowWindow(Handle(), SW_RESTORE);
    PumpFor(50);
    EXPECT_EQ(Dims(ClientSize(Handle())), Dims(ScaledSize(client, 96, 144)));
    EXPECT_EQ(LayoutOf(Handle()), Scaled(original, 96, 144));
}

}  // namespace
}  // namespace testing
}  // namespace pelorin
