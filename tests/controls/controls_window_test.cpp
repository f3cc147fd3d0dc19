// The custom controls on the console's real template under Wine: painting read back from
// memory DCs, hover tracking with the real pointer. The console window's own layout and
// scaling are tested in tests/console/console_window_test.cpp.
#include <gtest/gtest.h>

#include <windows.h>
#include <uxtheme.h>

#include <string>

#include "button_item.h"
#include "console_window_under_test.h"
#include "controls/group_box_geometry.h"
#include "win/rect.h"
#include "resources/resource_ids.h"
#include "support/canvas.h"
#include "support/message_pump.h"
#include "win/text.h"

namespace pelorin::testing {
namespace {

// Fill colour for every canvas before drawing: a control should never paint it, so magenta pixels
// left afterwards show what the drawing did not cover, and a magenta count of 0 proves full
// coverage.
constexpr COLORREF kMagenta = RGB(255, 0, 255);
// The colour the parent's brush reads back as in these tests; DarkestPixel also starts its search
// from it.
constexpr COLORREF kWhite = RGB(255, 255, 255);

// GetWindowRect gives screen coordinates, so the result can go straight to SetCursorPos; halves
// truncate, e.g. left 10, right 111 gives x 60.
POINT CentreOf(HWND control) {
    RECT r{};
    ::GetWindowRect(control, &r);
    return {(r.left + r.right) / 2, (r.top + r.bottom) / 2};
}

// ---- Icon button -------------------------------------------------------------------------

TEST_F(ConsoleWindowTest, IconButtonIsOwnerDrawnWithItsIconAndStillClicks) {
    // Checks the template button became owner-drawn with its icon and has been painted by the
    // window, and that a click still reaches the parent as a WM_COMMAND with BN_CLICKED.
    const HWND login = Item(IDC_LOGIN);
    const auto style = static_cast<DWORD>(::GetWindowLongPtrW(login, GWL_STYLE));
    // The button type is a value inside BS_TYPEMASK, not a flag, so the masked field is compared
    // for equality.
    EXPECT_EQ(style & BS_TYPEMASK, static_cast<DWORD>(BS_OWNERDRAW));
    EXPECT_EQ(style & 0xD40, 0xD40u) << "BS_ICON | BS_LEFT | BS_VCENTER";
    EXPECT_TRUE(window.Button(IDC_LOGIN).HasIcon());
    // Draws counts the window's own paints of the item; direct Draw calls made by a test do not
    // add to it.
    EXPECT_GT(window.Draws(IDC_LOGIN), 0);

    ::SendMessageW(login, BM_CLICK, 0, 0);
    // Read straight after the send with no pump in between.
    EXPECT_EQ(window.lastCommandId, IDC_LOGIN);
    EXPECT_EQ(window.lastNotifyCode, BN_CLICKED);
}

// Uses the real pointer, so hover changes arrive only through the message queue and each step
// pumps before counting repaints.
TEST_F(ConsoleWindowTest, IconButtonHoverIsSetAndClearedWithOneRepaintEach) {
    controls::IconButton& button = window.Button(IDC_SETTINGS);
    const POINT centre = CentreOf(button.Handle());
    const int before = window.Draws(IDC_SETTINGS);

    ::SetCursorPos(centre.x, centre.y);
    // Asserted because the remaining checks mean nothing if no mouse move ever reached the button.
    ASSERT_TRUE(PumpUntil([&] { return button.Hovering(); })) << "no mouse move reached it";
    // Pumping on after hover is set gives any extra repaint time to arrive, so before + 1 proves
    // exactly one.
    PumpFor(100);
    EXPECT_EQ(window.Draws(IDC_SETTINGS), before + 1);

    // Moving inside the hovered button repaints nothing.
    ::SetCursorPos(centre.x + 5, centre.y + 2);
    PumpFor(150);
    EXPECT_TRUE(button.Hovering());
    EXPECT_EQ(window.Draws(IDC_SETTINGS), before + 1);

    // Leaving: the one leave notification the first move asked for.
    ::SetCursorPos(kFarAway.x, kFarAway.y);
    // Asserted for the same reason as the move above; the pump after it again lets a stray second
    // repaint show.
    ASSERT_TRUE(PumpUntil([&] { return !button.Hovering(); })) << "no leave notification";
    PumpFor(100);
    EXPECT_EQ(window.Draws(IDC_SETTINGS), before + 2);
}

// Paints the same button in four states onto separate canvases; the disabled picture drawn while
// hovering must equal the one drawn after hover is cleared, so the disabled state overrides hover.
TEST_F(ConsoleWindowTest, DisabledWinsOverHover) {
    controls::IconButton& button = window.Button(IDC_SETTINGS);
    const HWND handle = button.Handle();
    RECT client{};
    ::GetClientRect(handle, &client);
    Canvas normal(client.right, client.bottom, kMagenta);
    Canvas hot(client.right, client.bottom, kMagenta);
    Canvas disabledHot(client.right, client.bottom, kMagenta);
    Canvas disabled(client.right, client.bottom, kMagenta);

    button.Draw(ButtonItem(handle, normal.Dc(), 0));
    ::SendMessageW(handle, WM_MOUSEMOVE, 0, MAKELPARAM(4, 4));
    ASSERT_TRUE(button.Hovering());
    button.Draw(ButtonItem(handle, hot.Dc(), 0));
    // Hover is still set here, so this is the disabled-and-hot case.
    button.Draw(ButtonItem(handle, disabledHot.Dc(), ODS_DISABLED));

    // Disabling a hovered button repaints it with the disabled state.
    const int before = window.Draws(IDC_SETTINGS);
    ::EnableWindow(handle, FALSE);
    ::UpdateWindow(handle);
    EXPECT_GT(window.Draws(IDC_SETTINGS), before);
    EXPECT_TRUE(window.LastItemState(IDC_SETTINGS) & ODS_DISABLED);
    // Disabling does not clear hover; only the leave notification below does.
    EXPECT_TRUE(button.Hovering());

    ::SendMessageW(handle, WM_MOUSELEAVE, 0, 0);
    ASSERT_FALSE(button.Hovering());
    button.Draw(ButtonItem(handle, disabled.Dc(), ODS_DISABLED));

    // If hot and normal looked alike, the disabled-versus-hot comparison below could not tell the
    // states apart.
    EXPECT_FALSE(hot.SameAs(normal)) << "the hot frame must differ for this test to mean much";
    EXPECT_FALSE(disabled.SameAs(normal));
    EXPECT_TRUE(disabledHot.SameAs(disabled));
    // The face colour covers the whole item, rounded corners of the frame included.
    EXPECT_EQ(normal.Count(kMagenta), 0);
    EXPECT_EQ(disabled.Count(kMagenta), 0);
}

TEST_F(ConsoleWindowTest, WithoutAVisualStyleTheClassicPushFrameIsDrawn) {
    controls::IconButton& button = window.Button(IDC_SETTINGS);
    const HWND handle = button.Handle();
    RECT client{};
    ::GetClientRect(handle, &client);
    // Kept to show later that the classic picture is different from the themed one.
    Canvas themed(client.right, client.bottom, kMagenta);
    button.Draw(ButtonItem(handle, themed.Dc(), 0));

    // A class list naming no class makes OpenThemeData fail for this one window.
    ASSERT_EQ(::SetWindowTheme(handle, L" ", L" "), S_OK);
    // A null theme handle proves the visual style is off for this window alone, so Draw must take
    // its classic path.
    const HTHEME none = ::OpenThemeData(handle, L"BUTTON");
    ASSERT_EQ(none, nullptr);

    // Runs the normal state and the pressed (ODS_SELECTED) state; the expected picture maps
    // pressed to DFCS_PUSHED.
    for (const UINT itemState : {0u, static_cast<UINT>(ODS_SELECTED)}) {
        SCOPED_TRACE(itemState ? "pressed" : "normal");
        Canvas drawn(client.right, client.bottom, kMagenta);
        button.Draw(ButtonItem(handle, drawn.Dc(), itemState));
        // The expected picture is drawn with the classic calls themselves: the face brush over the
        // client, then the push-button frame.
        Canvas expected(client.right, client.bottom, kMagenta);
        RECT frame = client;
        ::FillRect(expected.Dc(), &frame, ::GetSysColorBrush(COLOR_BTNFACE));
        ::DrawFrameControl(expected.Dc(), &frame, DFC_BUTTON,
                           DFCS_BUTTONPUSH | (itemState ? DFCS_PUSHED : 0));
        // The frame is the outer ring of the button; icon and caption lie inside it.
        int different = 0;
        for (int y = 0; y < client.bottom; ++y) {
            for (int x = 0; x < client.right; ++x) {
                // Only a 2-pixel ring is compared because the icon and caption inside it differ
                // from the plain frame; for a 100 x 30 client it is x < 2 or x >= 98, y < 2 or y
                // >= 28.
                const bool ring = x < 2 || y < 2 || x >= client.right - 2 || y >= client.bottom - 2;
                if (ring && drawn.Pixel(x, y) != expected.Pixel(x, y)) ++different;
            }
        }
        EXPECT_EQ(different, 0);
        if (!itemState) {
            // Only the normal state is compared with the themed picture, which shows the fallback
            // really changed the drawing.
            EXPECT_FALSE(drawn.SameAs(themed));
        }
    }
}

TEST_F(ConsoleWindowTest, AnIconThatCannotBeLoadedLeavesTheButtonWithoutOne) {
    controls::IconButton& button = window.Button(IDC_ADD_ACCOUNT);
    const HWND handle = button.Handle();
    RECT client{};
    ::GetClientRect(handle, &client);
    Canvas withIcon(client.right, client.bottom, kMagenta);
    Canvas withoutIcon(client.right, client.bottom, kMagenta);
    button.Draw(ButtonItem(handle, withIcon.Dc(), 0));

    // An id that loads no icon makes SetIcon fail and leaves the button with no icon at all, not
    // with the old one.
    EXPECT_FALSE(button.SetIcon(9999, 24, 24));
    EXPECT_FALSE(button.HasIcon());
    button.Draw(ButtonItem(handle, withoutIcon.Dc(), 0));
    EXPECT_FALSE(withIcon.SameAs(withoutIcon));

    // The icon's 24 x 24 square, 5 pixels from the left edge and centred vertically.
    const int top = (client.bottom - 24) / 2;
    const RECT iconArea{5, top, 29, top + 24};
    int changed = 0;
    for (int y = iconArea.top; y < iconArea.bottom; ++y) {
        for (int x = iconArea.left; x < iconArea.right; ++x) {
            if (withIcon.Pixel(x, y) != withoutIcon.Pixel(x, y)) ++changed;
        }
    }
    // More than a quarter of the 576 pixels, i.e. over 144, must change, so the icon really was
    // drawn there before.
    EXPECT_GT(changed, 24 * 24 / 4);

    // Loading the real icon at the same size succeeds, so the failure came from the id alone.
    EXPECT_TRUE(button.SetIcon(IDI_ADD_ACCOUNT, 24, 24));
    EXPECT_TRUE(button.HasIcon());
}

TEST_F(ConsoleWindowTest, TheHiddenRestartButtonPaintsOnlyOnceShown) {
    controls::IconButton& restart = window.Button(IDC_RESTART);
    // Pumping first gives any pending paint the chance to happen, so a count of 0 means the hidden
    // button really was not drawn.
    PumpFor(50);
    EXPECT_FALSE(::IsWindowVisible(restart.Handle()));
    EXPECT_EQ(window.Draws(IDC_RESTART), 0);
    ::ShowWindow(restart.Handle(), SW_SHOW);
    ::UpdateWindow(restart.Handle());
    EXPECT_GT(window.Draws(IDC_RESTART), 0);
}

// ---- Rounded group box -------------------------------------------------------------------

COLORREF DarkestPixel(const Canvas& canvas, const RECT& area) {
    // Starting from white with sum 765 and replacing only on a strictly smaller sum means an empty
    // or all-white area returns white, and a tie keeps the first pixel found scanning row by row.
    COLORREF darkest = kWhite;
    int darkestSum = 3 * 255;
    for (int y = area.top; y < area.bottom; ++y) {
        for (int x = area.left; x < area.right; ++x) {
            const COLORREF c = canvas.Pixel(x, y);
            // Darkness is the plain sum of channels, e.g. (0, 72, 213) sums to 285 and beats grey
            // (128, 128, 128) at 384.
            const int sum = GetRValue(c) + GetGValue(c) + GetBValue(c);
            if (sum < darkestSum) {
                darkestSum = sum;
                darkest = c;
            }
        }
    }
    return darkest;
}

// The frame and caption rectangles the group box should draw, worked out independently of its
// painting.
struct GroupPicture {
    controls::Rect frame;
    controls::Rect caption;
};

// Measures with the box's own font in a memory DC: the font's height gives the frame through
// GroupFrameRect, and the measured caption size gives the caption through GroupCaptionRect, both
// in client coordinates.
GroupPicture ExpectedGroupPicture(HWND box) {
    RECT client{};
    ::GetClientRect(box, &client);
    win::MemoryDc dc(::CreateCompatibleDC(nullptr));
    win::ScopedSelect font(dc.Get(),
                           reinterpret_cast<HFONT>(::SendMessageW(box, WM_GETFONT, 0, 0)));
    TEXTMETRICW metrics{};
    ::GetTextMetricsW(dc.Get(), &metrics);
    std::wstring caption(64, L'\0');
    // GetWindowTextW returns the number of characters copied, so the resize trims the buffer to
    // the caption; anything past 63 characters is cut.
    caption.resize(static_cast<size_t>(::GetWindowTextW(box, caption.data(), 64)));
    RECT measured{};
    ::DrawTextW(dc.Get(), caption.c_str(), -1, &measured, DT_CALCRECT | DT_SINGLELINE);
    const controls::Rect clientRect = win::FromRECT(client);
    return {controls::GroupFrameRect(clientRect, metrics.tmHeight),
            controls::GroupCaptionRect(clientRect, measured.right, measured.bottom)};
}

TEST_F(ConsoleWindowTest, GroupBoxDrawsItsRoundedFrameAndBlueCaptionOnTheParentsBrush) {
    const HWND box = Item(IDC_GROUP_ACCOUNTS);
    RECT client{};
    ::GetClientRect(box, &client);
    Canvas canvas(client.right, client.bottom, kMagenta);
    ::SendMessageW(box, WM_PRINTCLIENT, reinterpret_cast<WPARAM>(canvas.Dc()), PRF_CLIENT);
    const GroupPicture expected = ExpectedGroupPicture(box);
    const controls::Rect& frame = expected.frame;
    const controls::Rect& caption = expected.caption;
    constexpr COLORREF kFrame = controls::RoundGroupBox::kFrameColour;

    // The message is sent with the canvas DC, so the box's painting is read back from memory
    // rather than from the screen.
    EXPECT_EQ(canvas.Count(kMagenta), 0) << "the whole client area is painted";
    EXPECT_EQ(canvas.Pixel(client.right / 2, client.bottom / 2), kWhite) << "the parent's brush";
    // Straight edges of the frame, clear of the 6 x 6 corners.
    const int straightHeight = frame.Height() - 6;
    EXPECT_EQ(canvas.Count(kFrame, {frame.left, frame.top + 3, frame.left + 1, frame.bottom - 3}),
              straightHeight);
    EXPECT_EQ(canvas.Count(kFrame, {frame.right - 1, frame.top + 3, frame.right, frame.bottom - 3}),
              straightHeight);
    EXPECT_EQ(
        canvas.Count(kFrame, {frame.left + 3, frame.bottom - 1, frame.right - 3, frame.bottom}),
        frame.Width() - 6);
    // The top edge runs right of the caption, not behind it, and the corners are rounded.
    EXPECT_EQ(canvas.Count(kFrame, {caption.right + 1, frame.top, frame.right - 3, frame.top + 1}),
              frame.right - 3 - caption.right - 1);
    // One pixel either side of the caption must stay clear of the frame colour, so the edge stops
    // before the text.
    EXPECT_EQ(canvas.Count(kFrame, {caption.left - 1, frame.top, caption.right + 1, frame.top + 1}),
              0);
    // The extreme corner pixels are not frame-coloured because the corners are rounded.
    EXPECT_NE(canvas.Pixel(frame.left, frame.top), kFrame);
    EXPECT_NE(canvas.Pixel(frame.right - 1, frame.bottom - 1), kFrame);
    // The caption in its blue: the most covered pixel of the (antialiased) text is that colour.
    const COLORREF ink = DarkestPixel(canvas, win::ToRECT(caption));
    EXPECT_NEAR(GetRValue(ink), 0, 40);
    EXPECT_NEAR(GetGValue(ink), 72, 40);
    EXPECT_NEAR(GetBValue(ink), 213, 40);
}

TEST_F(ConsoleWindowTest, GroupBoxPaintLeavesTheButtonsInsideItAlone) {
    const HWND button = Item(IDC_ADD_ACCOUNT);
    RECT client{};
    ::GetClientRect(button, &client);
    Canvas before(client.right, client.bottom, kMagenta);
    Canvas after(client.right, client.bottom, kMagenta);
    before.CopyFrom(button);
    const int area = client.right * client.bottom;
    // More than a tenth of the pixels must be non-white, showing the button really is visible, so
    // an unchanged copy afterwards proves the box's repaint left it alone.
    EXPECT_GT(area - before.Count(kWhite), area / 10) << "the button's frame is on screen";

    const HWND box = Item(IDC_GROUP_ACCOUNTS);
    ::InvalidateRect(box, nullptr, TRUE);
    ::UpdateWindow(box);
    // The group box is invalidated with erasing and painted at once before the button is read back
    // again.
    after.CopyFrom(button);
    EXPECT_TRUE(after.SameAs(before));
}

// ---- Colour list box ---------------------------------------------------------------------

constexpr const char* kBlocks = "\xe2\x96\xa0\xe2\x96\xa0\xe2\x96\xa0\xe2\x96\xa0\xe2\x96\xa0";

struct Rows {
    Canvas canvas;
    RECT first;
    RECT second;
};

TEST_F(ConsoleWindowTest, ListRowsShowTheirColourUnlessSelected) {
    const HWND list = window.Pane().ListHandle();
    // Two rows in two colours; after the pump the newest row, index 1, is selected, as the asserts
    // below check.
    window.Pane().AddLine(kBlocks, 255, 0, 0);
    window.Pane().AddLine(kBlocks, 0, 128, 128);
    PumpMessages();
    ASSERT_EQ(::SendMessageW(list, LB_GETCOUNT, 0, 0), 2);
    ASSERT_EQ(::SendMessageW(list, LB_GETCURSEL, 0, 0), 1);

    RECT client{};
    ::GetClientRect(list, &client);
    RECT first{}, second{};
    ::SendMessageW(list, LB_GETITEMRECT, 0, reinterpret_cast<LPARAM>(&first));
    ::SendMessageW(list, LB_GETITEMRECT, 1, reinterpret_cast<LPARAM>(&second));
    // WM_PRINTCLIENT draws the list into the canvas DC, so each state is read back from memory.
    auto paint = [&](Canvas& canvas) {
        ::SendMessageW(list, WM_PRINTCLIENT, reinterpret_cast<WPARAM>(canvas.Dc()), PRF_CLIENT);
    };
    const COLORREF red = RGB(255, 0, 0);
    const COLORREF teal = RGB(0, 128, 128);
    // Read at run time because the highlight colours come from the system, not from the list.
    const COLORREF highlight = ::GetSysColor(COLOR_HIGHLIGHT);
    const COLORREF highlightText = ::GetSysColor(COLOR_HIGHLIGHTTEXT);

    Canvas newestSelected(client.right, client.bottom, kMagenta);
    paint(newestSelected);
    // The thresholds of more than 20 pixels make sure text was really drawn in that colour, not
    // one stray blended pixel.
    EXPECT_GT(newestSelected.Count(red, first), 20);
    EXPECT_EQ(newestSelected.Count(highlight, first), 0);
    EXPECT_EQ(newestSelected.Count(teal, second), 0) << "a selected row ignores its own colour";
    EXPECT_GT(newestSelected.Count(highlight, second), 20);
    EXPECT_GT(newestSelected.Count(highlightText, second), 20);

    // The console's list selects several rows: one selected row is set by LB_SETSEL.
    ::SendMessageW(list, LB_SETSEL, FALSE, -1);
    ::SendMessageW(list, LB_SETSEL, TRUE, 0);
    // With every row deselected (index -1) and row 0 selected, the roles of the two rows swap.
    Canvas oldestSelected(client.right, client.bottom, kMagenta);
    paint(oldestSelected);
    EXPECT_GT(oldestSelected.Count(teal, second), 20);
    EXPECT_EQ(oldestSelected.Count(highlight, second), 0);
    EXPECT_EQ(oldestSelected.Count(red, first), 0);
    EXPECT_GT(oldestSelected.Count(highlight, first), 20);

    // A disabled list draws its unselected rows in the grey text colour.
    ::EnableWindow(list, FALSE);
    Canvas disabled(client.right, client.bottom, kMagenta);
    // The list is enabled again straight after painting so the fixture's window is left as it was.
    paint(disabled);
    ::EnableWindow(list, TRUE);
    EXPECT_EQ(disabled.Count(teal, second), 0);
    EXPECT_GT(disabled.Count(::GetSysColor(COLOR_GRAYTEXT), second), 20);
}

TEST_F(ConsoleWindowTest, AnUnselectedRowIsOneLineInItsColourFromTheLeftEdgeTabsUnexpanded) {
    const HWND list = window.Pane().ListHandle();
    // A tab between two runs of text; the check below draws without DT_EXPANDTABS, so the tab must
    // stay unexpanded in the list too.
    window.Pane().AddLine(std::string(kBlocks) + "\t" + kBlocks, 255, 0, 0);
    window.Pane().AddSeparator();
    PumpMessages();  // the end of the burst turns the list's redraw back on
    RECT client{}, row{};
    ::GetClientRect(list, &client);
    ::SendMessageW(list, LB_GETITEMRECT, 0, reinterpret_cast<LPARAM>(&row));
    Canvas canvas(client.right, client.bottom, kMagenta);
    ::SendMessageW(list, WM_PRINTCLIENT, reinterpret_cast<WPARAM>(canvas.Dc()), PRF_CLIENT);

    // What the row must look like: filled whole with the context's background (nothing of the
    // magenta under it left), then the entry's text in the list's font and the entry's colour,
    // at the row's left edge, one line centred vertically, tabs not expanded.
    wchar_t text[256] = {};
    ::SendMessageW(list, LB_GETTEXT, 0, reinterpret_cast<LPARAM>(text));
    const int width = row.right - row.left;
    const int height = row.bottom - row.top;
    // Sampled at the row's top-right pixel, far from the left-aligned text, so it is the colour
    // the row was filled with.
    const COLORREF fill = canvas.Pixel(row.right - 1, row.top);
    EXPECT_NE(fill, kMagenta) << "the row is not filled";
    // The expected picture has the row's size, filled with that colour, and is compared pixel for
    // pixel at the row's offset.
    Canvas expected(width, height, fill);
    {
        win::ScopedSelect font(expected.Dc(),
                               reinterpret_cast<HFONT>(::SendMessageW(list, WM_GETFONT, 0, 0)));
        ::SetTextColor(expected.Dc(), RGB(255, 0, 0));
        ::SetBkMode(expected.Dc(), TRANSPARENT);
        RECT at{0, 0, width, height};
        ::DrawTextW(expected.Dc(), text, -1, &at, DT_SINGLELINE | DT_VCENTER);
    }
    // Guards against a vacuous comparison: the expected picture must really contain red text.
    EXPECT_GT(expected.Count(RGB(255, 0, 0)), 20);
    int different = 0;
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            if (canvas.Pixel(row.left + x, row.top + y) != expected.Pixel(x, y)) ++different;
        }
    }
    EXPECT_EQ(different, 0);
    // On a mismatch both pictures are saved as bitmaps so the difference can be looked at.
    if (different) {
        canvas.SaveBmp("list-row-actual.bmp");
        expected.SaveBmp("list-row-expected.bmp");
    }
}

// ---- Link button -------------------------------------------------------------------------

TEST_F(ConsoleWindowTest, LinkButtonTakesItsCaptionAndDrawsItGreyFortyPixelsIn) {
    controls::LinkButton& link = window.StatusLine();
    const HWND handle = link.Handle();
    // As for the icon button, the type field is compared for equality, not tested as a flag.
    EXPECT_EQ(::GetWindowLongPtrW(handle, GWL_STYLE) & BS_TYPEMASK, BS_OWNERDRAW);
    EXPECT_EQ(link.Caption(),
              "\xe8\x87\xaa\xe5\x8b\x95\xe7\x9b\xa3\xe6\x8e\xa7\xe8\xa8\x8a\xe6\x81\xaf");
    EXPECT_EQ(link.CaptionColor(), RGB(128, 128, 128));

    RECT client{};
    ::GetClientRect(handle, &client);
    Canvas plain(client.right, client.bottom, kMagenta);
    link.Draw(ButtonItem(handle, plain.Dc(), 0));
    const COLORREF grey = RGB(128, 128, 128);
    EXPECT_EQ(plain.Count(kMagenta), 0);
    EXPECT_GT(plain.Count(grey), 30);
    // No grey in the first 40 columns but some white there: the parent's brush fills the margin
    // before the text.
    EXPECT_EQ(plain.Count(grey, {0, 0, 40, client.bottom}), 0) << "the text starts 40 pixels in";
    EXPECT_GT(plain.Count(kWhite, {0, 0, 40, client.bottom}), 0) << "the parent's brush";

    Canvas greyed(client.right, client.bottom, kMagenta);
    link.Draw(ButtonItem(handle, greyed.Dc(), ODS_DISABLED));
    EXPECT_FALSE(greyed.SameAs(plain));
    // A disabled caption is drawn embossed, so fewer than half as many pixels come out in the
    // plain grey.
    EXPECT_LT(greyed.Count(grey), plain.Count(grey) / 2) << "the embossed look, not the colour";

    // Pending repaints are pumped out first so they do not count toward the text change.
    PumpMessages();
    const int drawsBefore = window.Draws(IDC_STATUS_LINE);
    link.SetText("\xe4\xb8\x8b\xe6\xac\xa1\xe5\x81\xb5\xe6\xb8\xac 30");
    PumpMessages();
    EXPECT_GT(window.Draws(IDC_STATUS_LINE), drawsBefore) << "the text change repaints the button";
    EXPECT_EQ(link.Caption(), "\xe4\xb8\x8b\xe6\xac\xa1\xe5\x81\xb5\xe6\xb8\xac 30");
    // SetText updates the window text as well as the caption.
    EXPECT_EQ(window.ItemText(IDC_STATUS_LINE), link.Caption());
    Canvas changed(client.right, client.bottom, kMagenta);
    link.Draw(ButtonItem(handle, changed.Dc(), 0));
    EXPECT_FALSE(changed.SameAs(plain));
}

TEST_F(ConsoleWindowTest, LinkButtonUnderlinesWhileHoveredWithOneRepaintEach) {
    controls::LinkButton& link = window.StatusLine();
    const HWND handle = link.Handle();
    RECT client{};
    ::GetClientRect(handle, &client);
    Canvas plain(client.right, client.bottom, kMagenta);
    Canvas underlined(client.right, client.bottom, kMagenta);
    link.Draw(ButtonItem(handle, plain.Dc(), 0));

    const int before = window.Draws(IDC_STATUS_LINE);
    ::SendMessageW(handle, WM_MOUSEMOVE, 0, MAKELPARAM(50, 5));
    EXPECT_TRUE(link.Hovering());
    EXPECT_EQ(window.Draws(IDC_STATUS_LINE), before + 1);
    ::SendMessageW(handle, WM_MOUSEMOVE, 0, MAKELPARAM(60, 6));
    EXPECT_EQ(window.Draws(IDC_STATUS_LINE), before + 1);
    link.Draw(ButtonItem(handle, underlined.Dc(), 0));
    // The underline adds more than 20 grey pixels to the hovered picture.
    EXPECT_GT(underlined.Count(RGB(128, 128, 128)), plain.Count(RGB(128, 128, 128)) + 20);

    EXPECT_EQ(::SendMessageW(handle, WM_MOUSELEAVE, 0, 0), 1);
    EXPECT_FALSE(link.Hovering());
    const int afterLeave = window.Draws(IDC_STATUS_LINE);
    EXPECT_EQ(afterLeave,
              before + 2);  // the leave's repaint (direct Draw calls are not the window's)
    ::SendMessageW(handle, WM_MOUSELEAVE, 0, 0);
    EXPECT_EQ(window.Draws(IDC_STATUS_LINE), afterLeave);
}

TEST_F(ConsoleWindowTest, LinkButtonShowsTheHandCursor) {
    const HWND handle = window.StatusLine().Handle();
    // WM_SETCURSOR over the client area returns TRUE when the control has set the cursor itself.
    EXPECT_EQ(::SendMessageW(handle, WM_SETCURSOR, reinterpret_cast<WPARAM>(handle),
                             MAKELPARAM(HTCLIENT, WM_MOUSEMOVE)),
              TRUE);
    const HCURSOR shown = ::GetCursor();
    EXPECT_NE(shown, nullptr);
    EXPECT_NE(shown, ::LoadCursorW(nullptr, IDC_ARROW));
    ICONINFO info{};
    // A cursor, not an icon, with its hotspot at the top-left corner.
    ASSERT_TRUE(::GetIconInfo(shown, &info));
    EXPECT_FALSE(info.fIcon);
    EXPECT_EQ(info.xHotspot, 0u);
    EXPECT_EQ(info.yHotspot, 0u);
    // GetIconInfo hands back copies of the cursor's bitmaps, which the caller must delete.
    if (info.hbmMask) ::DeleteObject(info.hbmMask);
    if (info.hbmColor) ::DeleteObject(info.hbmColor);
}

}  // namespace
}  // namespace pelorin::testing
