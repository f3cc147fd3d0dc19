/*
 * Owner-draws a list box in which each row carries its own text colour in its item data, set when
 * the row is added. Every row is as tall as a menu check mark. For each drawing request, the
 * item's state flags go to PlanListItem, and the plan it returns decides the fill, the text colour
 * and whether a focus rectangle is drawn.
 */
#include "controls/color_list_box_win32.h"

#include <string>

#include "controls/list_item_paint.h"
#include "win/text.h"

namespace pelorin::controls {
namespace {

std::wstring ItemText(HWND list, UINT index) {
    // A negative result (LB_ERR for a bad index) gives an empty string; otherwise there is one
    // extra character for the terminator, and the string is trimmed to what LB_GETTEXT reports as
    // copied.
    const LRESULT length = ::SendMessageW(list, LB_GETTEXTLEN, index, 0);
    if (length < 0) return {};
    std::wstring text(static_cast<size_t>(length) + 1, L'\0');
    const LRESULT copied =
        ::SendMessageW(list, LB_GETTEXT, index, reinterpret_cast<LPARAM>(text.data()));
    text.resize(static_cast<size_t>(copied > 0 ? copied : 0));
    return text;
}

// Highlighted and greyed rows take system colours; only ItemColour uses the row's own colour.
COLORREF TextColour(RowTextColour which, COLORREF own) {
    switch (which) {
        case RowTextColour::HighlightText:
            return ::GetSysColor(COLOR_HIGHLIGHTTEXT);
        case RowTextColour::GrayText:
            return ::GetSysColor(COLOR_GRAYTEXT);
        case RowTextColour::ItemColour:
            break;
    }
    return own;
}

}  // namespace

int ColorListBox::AddColoredString(std::string_view text, COLORREF color) {
    return AddColoredString(win::Widen(text).c_str(), color);
}

int ColorListBox::AddColoredString(const wchar_t* text, COLORREF color) {
    const auto index =
        static_cast<int>(::SendMessageW(Handle(), LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(text)));
    // The colour is stored only when the add succeeded, since LB_ERR and LB_ERRSPACE are negative.
    if (index >= 0) ::SendMessageW(Handle(), LB_SETITEMDATA, static_cast<WPARAM>(index), color);
    return index;
}

void ColorListBox::Measure(MEASUREITEMSTRUCT& item) {
    item.itemHeight = static_cast<UINT>(::GetSystemMetrics(SM_CYMENUCHECK));
}

void ColorListBox::Draw(const DRAWITEMSTRUCT& item) {
    const HDC dc = item.hDC;
    RECT rect = item.rcItem;
    ListItemRecord record;
    // An itemID of -1 means there is no item to draw, as in an empty list.
    record.hasItem = item.itemID != static_cast<UINT>(-1);
    record.selected = (item.itemState & ODS_SELECTED) != 0;
    record.disabled = (item.itemState & ODS_DISABLED) != 0;
    record.focused = (item.itemState & ODS_FOCUS) != 0;
    record.drawEntire = (item.itemAction & ODA_DRAWENTIRE) != 0;
    record.selectChanged = (item.itemAction & ODA_SELECT) != 0;
    record.focusChanged = (item.itemAction & ODA_FOCUS) != 0;
    const ListItemPlan plan = PlanListItem(record);

    switch (plan.fill) {
        case RowFill::Highlight:
            ::FillRect(dc, &rect, ::GetSysColorBrush(COLOR_HIGHLIGHT));
            break;
        case RowFill::ContextBackground:
            // An opaque empty text run fills the row with the context's background colour.
            ::ExtTextOutW(dc, 0, 0, ETO_OPAQUE, &rect, nullptr, 0, nullptr);
            break;
        case RowFill::None:
            break;
    }
    if (!plan.drawText) {
        if (plan.focusRect) ::DrawFocusRect(dc, &rect);
        return;
    }

    // Transparent mode keeps DrawTextW from painting over the fill just made; the mode and the
    // colour are both restored afterwards.
    const int previousMode = ::SetBkMode(dc, TRANSPARENT);
    const COLORREF previousColour =
        ::SetTextColor(dc, TextColour(plan.textColour, static_cast<COLORREF>(item.itemData)));
    const std::wstring text = ItemText(Handle(), item.itemID);
    // The list's own style picks the text format flags, and left alignment is added to them.
    const auto style = static_cast<unsigned>(::GetWindowLongPtrW(Handle(), GWL_STYLE));
    ::DrawTextW(dc, text.c_str(), static_cast<int>(text.size()), &rect,
                ListTextFormat(style) | DT_LEFT);
    ::SetTextColor(dc, previousColour);
    ::SetBkMode(dc, previousMode);
    // Last, over the text: the rectangle inverts what is under it.
    if (plan.focusRect) ::DrawFocusRect(dc, &rect);
}

}  // namespace pelorin::controls
