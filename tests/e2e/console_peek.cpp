// Reads the running console from outside, through the standard window messages, and prints
// what it finds as UTF-8 (the e2e scenarios compare it with what they expect):
//   console_peek rows [LAST]          the pane's rows (the last LAST only): "RRGGBB<tab>text"
//   console_peek text ID [TITLE]      a control's text
//   console_peek rect ID [TITLE]      a control's screen rectangle: "left top width height"
//   console_peek window [TITLE]       the window's screen rectangle, then 1 or 0 for visible
//   console_peek picture              whether the pane's rows on screen are what a full repaint
//                                     of the list shows (exit 3 and the rows that differ if not)
//   console_peek frame                one frame of the pane judged against the rows the list holds
//                                     (first line: what `view` prints): exit 0 true, 3 wrong
//                                     (with the reasons), 4 when the rows moved while it looked
//                                     (no judgement; look again)
//   console_peek view                 "TOP COUNT ROWS": the top row, the rows held, the rows the
//                                     pane shows whole
//   console_peek selected ID [TITLE]  the selected rows of a list view, one index a line
//   console_peek syscommand ID        chooses the console's system menu item ID (the window
//                                     manager keeps Alt+Space for its own menu)
//   console_peek bad-dpi-change DPI   sends the console WM_DPICHANGED whose rectangle is an
//                                     address of nothing, as a hostile caller could
// TITLE names a top-level dialog (default: the console). Exit 1 when the window or the
// control is not there, 2 for a wrong command line.
#include <windows.h>
#include <commctrl.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "support/canvas.h"
#include "support/differing_rows.h"
#include "win/dpi.h"
#include "win/handles.h"
#include "win/text.h"

namespace {

constexpr wchar_t kConsoleTitle[] =
    L"Tarvose Mail Server 4.0 - \x9060\x7aef\x7ba1\x7406\x5de5\x5177";
constexpr int kPaneId = 1000;
// Longer rows are cut: the pane's rows are a stamp and a reply line of the dialogue.
constexpr LRESULT kMaxRowChars = 8192;

HWND FindDialog(const std::wstring& title) {
    return ::FindWindowW(L"#32770", title.c_str());
}

std::wstring ControlText(HWND control) {
    wchar_t text[1024] = {};
    ::SendMessageW(control, WM_GETTEXT, sizeof text / sizeof text[0],
                   reinterpret_cast<LPARAM>(text));
    return text;
}

void PrintUtf8(const std::wstring& text) {
    std::fputs(pelorin::win::Narrow(text).c_str(), stdout);
    std::fputc('\n', stdout);
}

int PrintRows(HWND pane, LRESULT last) {
    const LRESULT count = ::SendMessageW(pane, LB_GETCOUNT, 0, 0);
    if (count < 0) return 1;
    for (LRESULT i = last > 0 && last < count ? count - last : 0; i < count; ++i) {
        const LRESULT length = ::SendMessageW(pane, LB_GETTEXTLEN, static_cast<WPARAM>(i), 0);
        if (length < 0 || length > kMaxRowChars) return 1;
        std::wstring text(static_cast<size_t>(length) + 1, L'\0');
        ::SendMessageW(pane, LB_GETTEXT, static_cast<WPARAM>(i),
                       reinterpret_cast<LPARAM>(text.data()));
        text.resize(static_cast<size_t>(length));
        const auto colour =
            static_cast<COLORREF>(::SendMessageW(pane, LB_GETITEMDATA, static_cast<WPARAM>(i), 0));
        std::printf("%02X%02X%02X\t", GetRValue(colour), GetGValue(colour), GetBValue(colour));
        PrintUtf8(text);
    }
    return 0;
}

void PrintRect(HWND window) {
    RECT rect{};
    ::GetWindowRect(window, &rect);
    std::printf("%ld %ld %ld %ld\n", static_cast<long>(rect.left), static_cast<long>(rect.top),
                static_cast<long>(rect.right - rect.left),
                static_cast<long>(rect.bottom - rect.top));
}

// The screen's pixels under the rectangle, as 32-bit values row by row.
std::vector<std::uint32_t> ScreenPixels(const RECT& area) {
    const pelorin::testing::Canvas canvas(area.right - area.left, area.bottom - area.top, 0);
    canvas.CopyFrom(nullptr, {area.left, area.top});
    return canvas.Bits();
}

// Time for the console's thread to repaint the list and for Wine to put it on the display.
constexpr DWORD kRepaintWaitMs = 600;

// What the list holds where it can be seen: enough to tell whether two looks saw the same rows.
struct ListState {
    RECT screenArea{};
    LRESULT top = 0;
    LRESULT count = 0;
    int rowHeight = 0;
    std::vector<int> selected;
    std::vector<std::wstring> texts;
    std::vector<COLORREF> colours;

    bool operator==(const ListState& other) const {
        return ::EqualRect(&screenArea, &other.screenArea) && top == other.top &&
               count == other.count && rowHeight == other.rowHeight &&
               selected == other.selected && texts == other.texts && colours == other.colours;
    }
    bool Selected(LRESULT row) const {
        return std::find(selected.begin(), selected.end(), static_cast<int>(row)) !=
               selected.end();
    }
};

std::wstring RowText(HWND pane, LRESULT row) {
    const LRESULT length = ::SendMessageW(pane, LB_GETTEXTLEN, static_cast<WPARAM>(row), 0);
    if (length < 0 || length > kMaxRowChars) return {};
    std::wstring text(static_cast<size_t>(length) + 1, L'\0');
    ::SendMessageW(pane, LB_GETTEXT, static_cast<WPARAM>(row), reinterpret_cast<LPARAM>(text.data()));
    text.resize(static_cast<size_t>(length));
    return text;
}

ListState ReadState(HWND pane) {
    ListState state;
    ::GetClientRect(pane, &state.screenArea);
    ::MapWindowPoints(pane, nullptr, reinterpret_cast<POINT*>(&state.screenArea), 2);
    state.top = ::SendMessageW(pane, LB_GETTOPINDEX, 0, 0);
    state.count = ::SendMessageW(pane, LB_GETCOUNT, 0, 0);
    state.rowHeight = static_cast<int>(::SendMessageW(pane, LB_GETITEMHEIGHT, 0, 0));
    const LRESULT selectedCount = ::SendMessageW(pane, LB_GETSELCOUNT, 0, 0);
    if (selectedCount > 0) {
        state.selected.resize(static_cast<size_t>(selectedCount));
        const LRESULT got = ::SendMessageW(pane, LB_GETSELITEMS, static_cast<WPARAM>(selectedCount),
                                           reinterpret_cast<LPARAM>(state.selected.data()));
        state.selected.resize(got > 0 ? static_cast<size_t>(got) : 0);
    }
    const int height = state.screenArea.bottom - state.screenArea.top;
    for (LRESULT row = state.top; state.rowHeight > 0 && row < state.count &&
                                  (row - state.top) * state.rowHeight < height;
         ++row) {
        state.texts.push_back(RowText(pane, row));
        state.colours.push_back(
            static_cast<COLORREF>(::SendMessageW(pane, LB_GETITEMDATA, static_cast<WPARAM>(row), 0)));
    }
    return state;
}

// A screen pixel (0x00RRGGBB from the DIB) as a COLORREF.
COLORREF AsColorRef(std::uint32_t pixel) {
    return RGB((pixel >> 16) & 0xFF, (pixel >> 8) & 0xFF, pixel & 0xFF);
}

// The pixel is text drawn in `colour` on white, smoothed at the glyphs' edges: each channel
// lies the same part of the way from white to the colour's channel.
bool InkOf(COLORREF pixel, COLORREF colour) {
    const int pixels[3] = {GetRValue(pixel), GetGValue(pixel), GetBValue(pixel)};
    const int colours[3] = {GetRValue(colour), GetGValue(colour), GetBValue(colour)};
    double part = -1;
    for (int i = 0; i < 3; ++i) {
        if (colours[i] >= 250) {
            if (pixels[i] < colours[i] - 12) return false;
            continue;
        }
        const double f = (255.0 - pixels[i]) / (255.0 - colours[i]);
        if (f < 0.15 || f > 1.1) return false;
        if (part < 0) {
            part = f;
        } else if (f - part > 0.15 || part - f > 0.15) {
            return false;
        }
    }
    return part > 0;
}

// Each row on screen against the row the list holds there: a selected row is filled with the
// highlight, an unselected one is not and shows ink of its own colour; below the last row,
// nothing but the background. Catches blank and stale stripes and rows of another colour.
std::vector<std::string> RowFaults(const ListState& state, const std::vector<std::uint32_t>& pixels) {
    std::vector<std::string> faults;
    const int width = state.screenArea.right - state.screenArea.left;
    const int height = state.screenArea.bottom - state.screenArea.top;
    const COLORREF highlight = ::GetSysColor(COLOR_HIGHLIGHT);
    const COLORREF background = ::GetSysColor(COLOR_WINDOW);
    for (int i = 0; state.rowHeight > 0 && i * state.rowHeight < height; ++i) {
        const int bottom = std::min(height, (i + 1) * state.rowHeight);
        if ((i + 1) * state.rowHeight > height) break;  // a part row at the foot is not judged
        int highlighted = 0, own = 0, foreign = 0, total = 0;
        const bool held = static_cast<size_t>(i) < state.texts.size();
        const COLORREF colour = held ? state.colours[static_cast<size_t>(i)] : background;
        for (int y = i * state.rowHeight; y < bottom; ++y) {
            for (int x = 0; x < width; ++x) {
                const COLORREF pixel =
                    AsColorRef(pixels[static_cast<size_t>(y) * static_cast<size_t>(width) +
                                      static_cast<size_t>(x)]);
                ++total;
                if (pixel == highlight) {
                    ++highlighted;
                } else if (pixel != background && InkOf(pixel, colour)) {
                    ++own;
                } else if (pixel != background) {
                    ++foreign;
                }
            }
        }
        const LRESULT row = state.top + i;
        char line[160];
        if (!held) {
            if (highlighted + own + foreign > 0) {
                std::snprintf(line, sizeof line, "screen row %d: ink below the last row", i);
                faults.emplace_back(line);
            }
        } else if (state.Selected(row)) {
            if (highlighted * 2 < total) {
                std::snprintf(line, sizeof line, "screen row %d (row %ld): selected, not highlighted", i,
                              static_cast<long>(row));
                faults.emplace_back(line);
            }
        } else if (highlighted * 10 > total || own == 0) {
            std::snprintf(line, sizeof line,
                          "screen row %d (row %ld): %d highlighted, %d of its colour %06lX of %d pixels", i,
                          static_cast<long>(row), highlighted, own,
                          static_cast<unsigned long>(colour), total);
            faults.emplace_back(line);
        }
    }
    return faults;
}

// The rows held must stay the same this long before a look: a line is on screen within it.
constexpr DWORD kSettleMs = 100;
// Time for the console to repaint the list and for Wine to put it on the display, while a
// probe may be writing: short, so that the rows seldom move meanwhile.
constexpr DWORD kFrameRepaintWaitMs = 150;

int PrintView(HWND pane);

int CheckFrame(HWND pane) {
    PrintView(pane);
    const ListState before = ReadState(pane);
    ::Sleep(kSettleMs);
    const ListState settled = ReadState(pane);
    const std::vector<std::uint32_t> shown = ScreenPixels(settled.screenArea);
    if (!(before == settled) || !(ReadState(pane) == settled)) {
        std::puts("moving");
        return 4;
    }
    std::vector<std::string> faults = RowFaults(settled, shown);
    ::RedrawWindow(pane, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_FRAME | RDW_UPDATENOW);
    DWORD_PTR ignored = 0;
    ::SendMessageTimeoutW(pane, WM_NULL, 0, 0, SMTO_BLOCK, 5000, &ignored);
    ::Sleep(kFrameRepaintWaitMs);
    const std::vector<std::uint32_t> repainted = ScreenPixels(settled.screenArea);
    // Rows that moved meanwhile leave the frame judged by its rows alone.
    if (ReadState(pane) == settled) {
        const int width = settled.screenArea.right - settled.screenArea.left;
        const int height = settled.screenArea.bottom - settled.screenArea.top;
        for (const int row : pelorin::testing::DifferingRows(
                 width, height, settled.rowHeight, [&](int x, int y) {
                     const size_t at = static_cast<size_t>(y) * static_cast<size_t>(width) +
                                       static_cast<size_t>(x);
                     return shown[at] == repainted[at];
                 })) {
            faults.push_back("screen row " + std::to_string(row) + " differs from its repaint");
        }
    }
    for (const std::string& fault : faults) std::puts(fault.c_str());
    return faults.empty() ? 0 : 3;
}

int PrintView(HWND pane) {
    RECT client{};
    ::GetClientRect(pane, &client);
    const auto rowHeight = static_cast<int>(::SendMessageW(pane, LB_GETITEMHEIGHT, 0, 0));
    std::printf("%ld %ld %d\n", static_cast<long>(::SendMessageW(pane, LB_GETTOPINDEX, 0, 0)),
                static_cast<long>(::SendMessageW(pane, LB_GETCOUNT, 0, 0)),
                rowHeight > 0 ? static_cast<int>(client.bottom) / rowHeight : 0);
    return 0;
}

int CheckPicture(HWND pane) {
    RECT area{};
    ::GetClientRect(pane, &area);
    ::MapWindowPoints(pane, nullptr, reinterpret_cast<POINT*>(&area), 2);
    const std::vector<std::uint32_t> shown = ScreenPixels(area);
    ::RedrawWindow(pane, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_UPDATENOW);
    DWORD_PTR ignored = 0;
    ::SendMessageTimeoutW(pane, WM_NULL, 0, 0, SMTO_BLOCK, 5000, &ignored);
    ::Sleep(kRepaintWaitMs);
    const std::vector<std::uint32_t> repainted = ScreenPixels(area);
    const auto rowHeight = static_cast<int>(::SendMessageW(pane, LB_GETITEMHEIGHT, 0, 0));
    const int width = area.right - area.left;
    const int height = area.bottom - area.top;
    const std::vector<int> wrong =
        pelorin::testing::DifferingRows(width, height, rowHeight, [&](int x, int y) {
            const size_t at =
                static_cast<size_t>(y) * static_cast<size_t>(width) + static_cast<size_t>(x);
            return shown[at] == repainted[at];
        });
    for (const int row : wrong) std::printf("row %d on screen differs from its repaint\n", row);
    return wrong.empty() ? 0 : 3;
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
    if (argc < 2) {
        std::fputs(
            "usage: console_peek rows | text ID [TITLE] | rect ID [TITLE] | selected ID [TITLE] | "
            "progress ID [TITLE] | window [TITLE] | syscommand ID\n",
            stderr);
        return 2;
    }
    const std::wstring command = argv[1];
    const bool takesId = command == L"text" || command == L"rect" || command == L"selected" ||
                         command == L"progress";
    const bool takesNumber =
        takesId || command == L"bad-dpi-change" || command == L"syscommand";
    if (takesNumber && argc < 3) return 2;
    const int titleArg = takesNumber ? 3 : command == L"rows" ? argc : 2;
    const HWND dialog = FindDialog(argc > titleArg ? argv[titleArg] : kConsoleTitle);
    if (!dialog) {
        std::fputs("console_peek: window not found\n", stderr);
        return 1;
    }
    if (command == L"rows") {
        const HWND pane = ::GetDlgItem(dialog, kPaneId);
        return pane ? PrintRows(pane, argc > 2 ? std::wcstol(argv[2], nullptr, 10) : 0) : 1;
    }
    if (command == L"picture" || command == L"frame" || command == L"view") {
        const HWND pane = ::GetDlgItem(dialog, kPaneId);
        if (!pane) return 1;
        if (command == L"frame") return CheckFrame(pane);
        if (command == L"view") return PrintView(pane);
        return CheckPicture(pane);
    }
    if (command == L"bad-dpi-change") {
        const auto dpi = static_cast<WORD>(std::wcstol(argv[2], nullptr, 10));
        // An address nothing is mapped at; the message's rectangle is not copied across.
        constexpr LPARAM kUnmappedAddress = 0x12345678;
        DWORD_PTR ignored = 0;
        ::SendMessageTimeoutW(dialog, pelorin::win::kDpiChangedMessage, MAKEWPARAM(dpi, dpi),
                              kUnmappedAddress, SMTO_ABORTIFHUNG, 5000, &ignored);
        return 0;
    }
    if (command == L"syscommand") {
        // Posted as the menu posts it: the item may open a modal window.
        return ::PostMessageW(dialog, WM_SYSCOMMAND, std::wcstoul(argv[2], nullptr, 10), 0) ? 0
                                                                                           : 1;
    }
    if (command == L"window") {
        PrintRect(dialog);
        std::printf("%d\n", ::IsWindowVisible(dialog) ? 1 : 0);
        return 0;
    }
    if (takesId) {
        const HWND control = ::GetDlgItem(dialog, std::wcstol(argv[2], nullptr, 10));
        if (!control) return 1;
        if (command == L"text") {
            PrintUtf8(ControlText(control));
        } else if (command == L"selected") {
            // LVM_GETNEXTITEM carries no pointer, so it works across processes.
            LRESULT row = -1;
            while ((row = ::SendMessageW(control, LVM_GETNEXTITEM, static_cast<WPARAM>(row),
                                         LVNI_SELECTED)) >= 0) {
                std::printf("%ld\n", static_cast<long>(row));
            }
        } else if (command == L"progress") {
            // A progress bar's position and the top of its range.
            std::printf("%d %d\n", static_cast<int>(::SendMessageW(control, PBM_GETPOS, 0, 0)),
                        static_cast<int>(::SendMessageW(control, PBM_GETRANGE, FALSE, 0)));
        } else {
            PrintRect(control);
        }
        return 0;
    }
    return 2;
}
