/*
 * Runs the server band above the message frame: a label and a three-column report list view of
 * name, place and state. SetRows rebuilds the list and carries over the states it knew by server
 * id. Select and SetRows raise the selecting flag, so their own selection changes are not reported
 * as user picks. OnNotify reports user picks through onPick and restores a lost selection.
 * OnCustomDraw colours only the state column by severity.
 */
#include "console/server_strip_win32.h"

#include "controls/dpi_scale.h"
#include "resources/resource_ids.h"
#include "win/module.h"
#include "win/text.h"

#include <algorithm>
#include <array>

namespace pelorin {
namespace {

// The band at 96 DPI: a margin, the label's line, a gap, the list (its header and three rows
// without scrolling), a margin above the message frame.
constexpr int kMarginAbove = 2;
constexpr int kLabelHeight = 14;
constexpr int kLabelGap = 2;
// Together with the margins, the band is 98 units tall at 96 DPI.
constexpr int kListHeight = 76;
constexpr int kMarginBelow = 4;

// The columns' shares of the list's width, in percent; the state takes the rest.
constexpr int kNameShare = 32;
constexpr int kPlaceShare = 34;

// Values match the order in which AddColumns inserts the columns.
enum Column { kNameColumn, kPlaceColumn, kStateColumn };

// The state's colours, as the pane colours its lines: grey plain, green reply-like, orange
// warning, red error.
COLORREF SeverityColour(ServerSeverity severity) {
    // Unknown, and any other value, falls through to grey.
    switch (severity) {
        case ServerSeverity::kGood:
            return RGB(0, 128, 0);
        case ServerSeverity::kWarning:
            return RGB(255, 128, 0);
        case ServerSeverity::kFailing:
            return RGB(255, 0, 0);
        case ServerSeverity::kUnknown:
            break;
    }
    return RGB(128, 128, 128);
}

// The wide copy lives until the synchronous send returns; iSubItem chooses the column.
void SetCellText(HWND list, int row, int column, const std::string& text) {
    std::wstring wide = win::Widen(text);
    LVITEMW item{};
    item.iSubItem = column;
    item.pszText = wide.data();
    ::SendMessageW(list, LVM_SETITEMTEXTW, static_cast<WPARAM>(row),
                   reinterpret_cast<LPARAM>(&item));
}

}  // namespace

int ServerStrip::BandHeight(int dpi) {
    return controls::ScaleToDpi(
        kMarginAbove + kLabelHeight + kLabelGap + kListHeight + kMarginBelow, dpi);
}

// Any earlier controls are destroyed first. A missing label is tolerated, but without the list
// both go and Create fails.
bool ServerStrip::Create(HWND parent, HWND fontFrom) {
    Destroy();
    const HINSTANCE instance = ::GetModuleHandleW(nullptr);
    INITCOMMONCONTROLSEX classes{sizeof(classes), ICC_LISTVIEW_CLASSES};
    ::InitCommonControlsEx(&classes);
    const std::wstring caption = win::LoadResourceText(IDS_SERVER_STRIP_LABEL);
    // The label comes right before the list, so that its access key focuses the list.
    label.Reset(::CreateWindowExW(0, L"Static", caption.c_str(), WS_CHILD | WS_VISIBLE | SS_LEFT, 0,
                                  0, 0, 0, parent, reinterpret_cast<HMENU>(IDC_SERVER_STRIP_LABEL),
                                  instance, nullptr));
    list.Reset(::CreateWindowExW(WS_EX_CLIENTEDGE, WC_LISTVIEWW, L"",
                                 WS_CHILD | WS_VISIBLE | WS_TABSTOP | LVS_REPORT | LVS_SINGLESEL |
                                     LVS_SHOWSELALWAYS | LVS_NOSORTHEADER,
                                 0, 0, 0, 0, parent, reinterpret_cast<HMENU>(IDC_SERVER_STRIP),
                                 instance, nullptr));
    if (!list) {
        Destroy();
        return false;
    }
    // The font is borrowed from fontFrom; FALSE asks for no redraw now.
    const LPARAM font = ::SendMessageW(fontFrom, WM_GETFONT, 0, 0);
    ::SendMessageW(label.Get(), WM_SETFONT, static_cast<WPARAM>(font), FALSE);
    ::SendMessageW(list.Get(), WM_SETFONT, static_cast<WPARAM>(font), FALSE);
    ::SendMessageW(list.Get(), LVM_SETEXTENDEDLISTVIEWSTYLE,
                   LVS_EX_FULLROWSELECT | LVS_EX_DOUBLEBUFFER,
                   LVS_EX_FULLROWSELECT | LVS_EX_DOUBLEBUFFER);
    AddColumns();
    return true;
}

// Forgetting rows means a later SetRows starts every state as not probed.
void ServerStrip::Destroy() {
    list.Reset();
    label.Reset();
    rows.clear();
    picked = 0;
}

void ServerStrip::AddColumns() {
    constexpr std::array<unsigned, 3> kTitles = {
        IDS_SERVER_STRIP_COLUMN_NAME, IDS_SERVER_STRIP_COLUMN_PLACE, IDS_SERVER_STRIP_COLUMN_STATE};
    for (std::size_t i = 0; i < kTitles.size(); ++i) {
        std::wstring title = win::LoadResourceText(kTitles[i]);
        LVCOLUMNW column{};
        column.mask = LVCF_TEXT | LVCF_FMT | LVCF_SUBITEM;
        column.fmt = LVCFMT_LEFT;
        column.iSubItem = static_cast<int>(i);
        column.pszText = title.data();
        ::SendMessageW(list.Get(), LVM_INSERTCOLUMNW, i, reinterpret_cast<LPARAM>(&column));
    }
}

// The list takes the band's height between the label and the bottom margin, so a taller band gives
// a taller list.
void ServerStrip::Place(const Rect& band, int dpi) {
    if (!list) return;
    const int labelTop = band.top + controls::ScaleToDpi(kMarginAbove, dpi);
    const int listTop = labelTop + controls::ScaleToDpi(kLabelHeight + kLabelGap, dpi);
    const int listBottom = band.bottom - controls::ScaleToDpi(kMarginBelow, dpi);
    constexpr UINT kFlags = SWP_NOZORDER | SWP_NOACTIVATE;
    ::SetWindowPos(label.Get(), nullptr, band.left, labelTop, band.Width(),
                   controls::ScaleToDpi(kLabelHeight, dpi), kFlags);
    ::SetWindowPos(list.Get(), nullptr, band.left, listTop, band.Width(), listBottom - listTop,
                   kFlags);
    FitColumns();
}

// A client width of 500 gives name 160, place 170 and state 170; integer division leaves any
// rounding to the state column.
void ServerStrip::FitColumns() {
    RECT client{};
    ::GetClientRect(list.Get(), &client);
    const int width = client.right;
    const int name = width * kNameShare / 100;
    const int place = width * kPlaceShare / 100;
    ::SendMessageW(list.Get(), LVM_SETCOLUMNWIDTH, kNameColumn, name);
    ::SendMessageW(list.Get(), LVM_SETCOLUMNWIDTH, kPlaceColumn, place);
    ::SendMessageW(list.Get(), LVM_SETCOLUMNWIDTH, kStateColumn, std::max(0, width - name - place));
}

void ServerStrip::SetRows(const std::vector<ServerStripRow>& servers, std::size_t pick) {
    if (!list) return;
    const std::string notProbed = win::Narrow(win::LoadResourceText(IDS_SERVER_STATE_NOT_PROBED));
    std::vector<Row> listed;
    listed.reserve(servers.size());
    for (const ServerStripRow& server : servers) {
        const auto before = std::find_if(rows.begin(), rows.end(), [&server](const Row& row) {
            return row.server.id == server.id;
        });
        // An id of 0 never carries its old state, so such a row always restarts as not probed.
        if (before != rows.end() && server.id != 0)
            listed.push_back({server, before->state, before->severity});
        else
            listed.push_back({server, notProbed, ServerSeverity::kUnknown});
    }
    rows = std::move(listed);
    // Raised while the items are deleted and reinserted, so the list's own selection changes do
    // not reach onPick.
    selecting = true;
    ::SendMessageW(list.Get(), LVM_DELETEALLITEMS, 0, 0);
    for (std::size_t i = 0; i < rows.size(); ++i) {
        LVITEMW item{};
        item.mask = LVIF_TEXT;
        item.iItem = static_cast<int>(i);
        std::wstring name = win::Widen(rows[i].server.name);
        item.pszText = name.data();
        ::SendMessageW(list.Get(), LVM_INSERTITEMW, 0, reinterpret_cast<LPARAM>(&item));
        ShowRow(i);
    }
    selecting = false;
    // An out-of-range pick leaves no row selected.
    Select(pick);
}

void ServerStrip::ShowRow(std::size_t index) {
    const int row = static_cast<int>(index);
    SetCellText(list.Get(), row, kNameColumn, rows[index].server.name);
    SetCellText(list.Get(), row, kPlaceColumn, rows[index].server.place);
    SetCellText(list.Get(), row, kStateColumn, rows[index].state);
}

void ServerStrip::Select(std::size_t index) {
    if (!list || index >= rows.size()) return;
    picked = index;
    // Raised so this programmatic selection is not reported as a pick; FALSE makes the row scroll
    // fully into view.
    selecting = true;
    LVITEMW state{};
    state.stateMask = LVIS_SELECTED | LVIS_FOCUSED;
    state.state = LVIS_SELECTED | LVIS_FOCUSED;
    ::SendMessageW(list.Get(), LVM_SETITEMSTATE, index, reinterpret_cast<LPARAM>(&state));
    ::SendMessageW(list.Get(), LVM_ENSUREVISIBLE, index, FALSE);
    selecting = false;
}

std::optional<std::size_t> ServerStrip::Selected() const {
    if (!list) return std::nullopt;
    // Searching from -1 returns the first selected row, or -1 when none is.
    const auto row = static_cast<int>(
        ::SendMessageW(list.Get(), LVM_GETNEXTITEM, static_cast<WPARAM>(-1), LVNI_SELECTED));
    if (row < 0) return std::nullopt;
    return static_cast<std::size_t>(row);
}

// Only the first row with the id changes; false means no row has it. The colour follows at the
// row's next paint.
bool ServerStrip::SetState(std::uint32_t id, const std::string& text, ServerSeverity severity) {
    for (std::size_t i = 0; i < rows.size(); ++i) {
        if (rows[i].server.id != id) continue;
        rows[i].state = text;
        rows[i].severity = severity;
        SetCellText(list.Get(), static_cast<int>(i), kStateColumn, text);
        return true;
    }
    return false;
}

std::string ServerStrip::StateText(std::size_t index) const {
    return index < rows.size() ? rows[index].state : std::string();
}

ServerSeverity ServerStrip::StateSeverity(std::size_t index) const {
    return index < rows.size() ? rows[index].severity : ServerSeverity::kUnknown;
}

bool ServerStrip::OnNotify(const NMHDR& header, LRESULT& result) {
    // Only the list's own notifications are taken, and all of them are answered with 0 except
    // custom drawing.
    if (!list || header.hwndFrom != list.Get()) return false;
    result = 0;
    switch (header.code) {
        case NM_CUSTOMDRAW:
            result = OnCustomDraw(*reinterpret_cast<NMLVCUSTOMDRAW*>(const_cast<NMHDR*>(&header)));
            return true;
        case LVN_ITEMCHANGED: {
            const auto& change = reinterpret_cast<const NMLISTVIEW&>(header);
            const bool gained =
                (change.uNewState & LVIS_SELECTED) != 0 && (change.uOldState & LVIS_SELECTED) == 0;
            // Only a row newly gaining selection counts; changes during Select or SetRows, and an
            // iItem of -1, are ignored.
            if (selecting || !gained || change.iItem < 0) return true;
            picked = static_cast<std::size_t>(change.iItem);
            if (onPick) onPick(picked);
            return true;
        }
        case NM_CLICK:
        case NM_RCLICK:
        case NM_DBLCLK:
            // A click beside the rows leaves none selected: the commands still have a server.
            if (!Selected()) Select(picked);
            return true;
        default:
            return true;
    }
}

LRESULT ServerStrip::OnCustomDraw(NMLVCUSTOMDRAW& draw) const {
    // The view is asked for item and then subitem notifications, so each cell can get its own text
    // colour.
    switch (draw.nmcd.dwDrawStage) {
        case CDDS_PREPAINT:
            return CDRF_NOTIFYITEMDRAW;
        case CDDS_ITEMPREPAINT:
            return CDRF_NOTIFYSUBITEMDRAW;
        case CDDS_ITEMPREPAINT | CDDS_SUBITEM: {
            const std::size_t row = draw.nmcd.dwItemSpec;
            // The state column takes its row's severity colour, and other columns, or rows past
            // the list, take the window text colour.
            draw.clrText = draw.iSubItem == kStateColumn && row < rows.size()
                               ? SeverityColour(rows[row].severity)
                               : ::GetSysColor(COLOR_WINDOWTEXT);
            return CDRF_DODEFAULT;
        }
        default:
            return CDRF_DODEFAULT;
    }
}

}  // namespace pelorin
