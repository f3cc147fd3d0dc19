/*
 * Manages the console's server list in a resizable dialog, with `servers` as the working copy.
 * After each change ShowList rebuilds the list view from `servers` and reselects a row, and
 * UpdateButtons enables the row buttons from the selection. Add and Edit go through a modal
 * ServerEntryDialog; Remove and Move change `servers` directly. Import replaces the list only when
 * the whole file reads without issues. In the list view, Delete and Alt with an arrow key act as
 * the matching button.
 */
#include "dialogs/server_list_dialog_win32.h"

#include "dialogs/centred_dialog_win32.h"
#include "dialogs/dialog_texts.h"
#include "dialogs/interval_rule.h"
#include "dialogs/server_entry_dialog_win32.h"
#include "dialogs/server_list_file_io_win32.h"
#include "dialogs/server_texts_win32.h"
#include "resource_ids.h"
#include "servers/server_list_file.h"
#include "servers/server_list_rules.h"
#include "win/file_dialog.h"
#include "win/module.h"
#include "win/text.h"

#include <commctrl.h>
#include <commdlg.h>

#include <algorithm>
#include <iterator>
#include <utility>

namespace pelorin::dialogs {
namespace {

// Same order as `buttons`, which OnInitDialog attaches by position.
constexpr std::array<int, 9> kButtonIds = {IDC_SERVER_ADD,
                                           IDC_SERVER_EDIT,
                                           IDC_SERVER_REMOVE,
                                           IDC_SERVER_MOVE_UP,
                                           IDC_SERVER_MOVE_DOWN,
                                           IDC_SERVER_EXPORT,
                                           IDC_SERVER_IMPORT,
                                           IDOK,
                                           IDCANCEL};

// The list grows with the window; the buttons keep to its right edge, 確定 and 取消 to its
// bottom right corner.
constexpr controls::LayoutEntry kLayoutTable[] = {
    {IDC_SERVER_LIST_VIEW, controls::StretchX | controls::StretchY},
    {IDC_SERVER_ADD, controls::MoveX},
    {IDC_SERVER_EDIT, controls::MoveX},
    {IDC_SERVER_REMOVE, controls::MoveX},
    {IDC_SERVER_MOVE_UP, controls::MoveX},
    {IDC_SERVER_MOVE_DOWN, controls::MoveX},
    {IDC_SERVER_EXPORT, controls::MoveX},
    {IDC_SERVER_IMPORT, controls::MoveX},
    {IDOK, controls::MoveX | controls::MoveY},
    {IDCANCEL, controls::MoveX | controls::MoveY},
    controls::kLayoutEnd,
};

struct Column {
    unsigned title;
    int width;  // dialog units; the short columns grow to their titles
    int format;
};

// Titles, widths and alignment in column order. RowTexts gives its values in this same order.
constexpr Column kColumns[] = {
    {IDS_SERVER_COLUMN_NAME, 46, LVCFMT_LEFT},       {IDS_SERVER_COLUMN_ADDRESS, 66, LVCFMT_LEFT},
    {IDS_SERVER_COLUMN_PORT, 28, LVCFMT_RIGHT},      {IDS_SERVER_COLUMN_INTERVAL, 32, LVCFMT_RIGHT},
    {IDS_SERVER_COLUMN_MONITORING, 30, LVCFMT_LEFT},
};

// Dialog units added to a short column beyond its measured width.
constexpr int kColumnMargin = 6;

// An entry with both name and address empty shows the no-server text as its name; the other
// columns show the stored values.
std::vector<std::string> RowTexts(const ServerEntry& server) {
    // The console's own server has neither name nor address before its first setting.
    const bool unset = server.name.empty() && server.address.empty();
    return {unset ? ResourceText(IDS_PANE_NO_SERVER) : server.name, server.address,
            std::to_string(server.port), FormatInterval(server.interval),
            ResourceText(server.monitoring ? IDS_SERVER_MONITORING_ON : IDS_SERVER_MONITORING_OFF)};
}

void Warn(HWND owner, std::string_view text) {
    win::ShowMessageBox(owner, text, kApplicationTitle, MB_ICONEXCLAMATION | MB_OK);
}

}  // namespace

// Delete becomes Remove, and Alt+Up and Alt+Down become the move buttons, sent to the dialog as
// the same WM_COMMAND a click would send. Any other message is not handled here.
bool ServerListView::HandleMessage(UINT message, WPARAM wParam, LPARAM, LRESULT& result) {
    int command = 0;
    if (message == WM_KEYDOWN && wParam == VK_DELETE) command = IDC_SERVER_REMOVE;
    if (message == WM_SYSKEYDOWN && wParam == VK_UP) command = IDC_SERVER_MOVE_UP;
    if (message == WM_SYSKEYDOWN && wParam == VK_DOWN) command = IDC_SERVER_MOVE_DOWN;
    if (command == 0) return false;
    // As a click on the button, which does nothing while the button is disabled.
    const HWND dialog = ::GetParent(Handle());
    const HWND button = ::GetDlgItem(dialog, command);
    if (button && ::IsWindowEnabled(button)) {
        ::SendMessageW(dialog, WM_COMMAND, MAKEWPARAM(command, BN_CLICKED),
                       reinterpret_cast<LPARAM>(button));
    }
    // A key that maps to a button is reported handled even when that button is disabled.
    result = 0;
    return true;
}

// The list view class is registered before the template that holds the list view is created.
ServerListDialog::ServerListDialog() : controls::ResizableDialog(IDD_SERVER_LIST) {
    INITCOMMONCONTROLSEX classes{sizeof(classes), ICC_LISTVIEW_CLASSES};
    ::InitCommonControlsEx(&classes);
    // Files are chosen through a replaceable function, which starts as the file dialog.
    choosePath = ChooseServerListFile;
}

const controls::LayoutEntry* ServerListDialog::GetLayoutTable() const {
    return kLayoutTable;
}

bool ServerListDialog::OnInitDialog() {
    InitLayout(true, WS_THICKFRAME);
    CentreOverOwner(Handle());
    // ShowList scales its mapped margin from this DPI to the current one.
    openedAtDpi = Dpi();
    listView.Attach(Handle(), IDC_SERVER_LIST_VIEW);
    for (std::size_t i = 0; i < kButtonIds.size(); ++i) buttons[i].Attach(Handle(), kButtonIds[i]);
    ::SendMessageW(listView.Handle(), LVM_SETEXTENDEDLISTVIEWSTYLE, LVS_EX_FULLROWSELECT,
                   LVS_EX_FULLROWSELECT);
    AddColumns();
    // Row 0 starts selected, so Edit is enabled from the start.
    ShowList(0);
    ::SendMessageW(Handle(), WM_NEXTDLGCTL, reinterpret_cast<WPARAM>(listView.Handle()), TRUE);
    // False, as the focus has already been placed on the list view.
    return false;
}

void ServerListDialog::AddColumns() {
    for (int i = 0; i < static_cast<int>(std::size(kColumns)); ++i) {
        // Widths are given in dialog units; MapDialogRect turns the right edge into pixels for
        // this dialog's font.
        RECT width{0, 0, kColumns[i].width, 0};
        ::MapDialogRect(Handle(), &width);
        std::wstring title = win::LoadResourceText(kColumns[i].title);
        LVCOLUMNW column{};
        column.mask = LVCF_TEXT | LVCF_WIDTH | LVCF_FMT | LVCF_SUBITEM;
        column.fmt = kColumns[i].format;
        column.cx = width.right;
        column.pszText = title.data();
        column.iSubItem = i;
        ::SendMessageW(listView.Handle(), LVM_INSERTCOLUMNW, i, reinterpret_cast<LPARAM>(&column));
    }
}

// Rebuilds every row from `servers` with redraw off, then selects and scrolls to `select` when it
// names a row. A nullopt or out-of-range value leaves no row selected.
void ServerListDialog::ShowList(std::optional<std::size_t> select) {
    const HWND list = listView.Handle();
    ::SendMessageW(list, WM_SETREDRAW, FALSE, 0);
    ::SendMessageW(list, LVM_DELETEALLITEMS, 0, 0);
    for (std::size_t row = 0; row < servers.size(); ++row) {
        const std::vector<std::string> texts = RowTexts(servers[row]);
        // Column 0 inserts the row, and each later column sets its subitem text on row `row`.
        for (int column = 0; column < static_cast<int>(texts.size()); ++column) {
            std::wstring text = win::Widen(texts[column]);
            LVITEMW item{};
            item.mask = LVIF_TEXT;
            item.iItem = static_cast<int>(row);
            item.iSubItem = column;
            item.pszText = text.data();
            ::SendMessageW(list, column == 0 ? LVM_INSERTITEMW : LVM_SETITEMTEXTW,
                           column == 0 ? 0 : row, reinterpret_cast<LPARAM>(&item));
        }
    }
    if (select && *select < servers.size()) {
        LVITEMW state{};
        state.stateMask = LVIS_SELECTED | LVIS_FOCUSED;
        state.state = LVIS_SELECTED | LVIS_FOCUSED;
        ::SendMessageW(list, LVM_SETITEMSTATE, *select, reinterpret_cast<LPARAM>(&state));
        ::SendMessageW(list, LVM_ENSUREVISIBLE, *select, FALSE);
    }
    // The short columns as wide as their titles or their widest value, whichever the font makes
    // wider, with room for the header's margins, which the list's own measure leaves short; the
    // last one fills what is left.
    RECT margin{0, 0, kColumnMargin, 0};
    ::MapDialogRect(Handle(), &margin);
    // Example: a margin mapped to 9 pixels at 96 DPI becomes 18 once the dialog sits at 192 DPI.
    margin.right = controls::ScaleBetweenDpis(margin.right, openedAtDpi, Dpi());
    const int last = static_cast<int>(std::size(kColumns)) - 1;
    // Starting at 2 leaves name and address at their AddColumns widths, and the break keeps the
    // margin off the last column.
    for (int column = 2; column <= last; ++column) {
        ::SendMessageW(list, LVM_SETCOLUMNWIDTH, column, LVSCW_AUTOSIZE_USEHEADER);
        if (column == last) break;
        const auto width = static_cast<int>(::SendMessageW(list, LVM_GETCOLUMNWIDTH, column, 0));
        ::SendMessageW(list, LVM_SETCOLUMNWIDTH, column, width + margin.right);
    }
    ::SendMessageW(list, WM_SETREDRAW, TRUE, 0);
    ::InvalidateRect(list, nullptr, TRUE);
    // Run after the rebuild, so the buttons match the row just selected.
    UpdateButtons();
}

// Each column's current width, including one the user dragged, is rescaled from the old DPI to the
// new one.
void ServerListDialog::OnDpiChanged(int oldDpi, int newDpi) {
    const HWND list = listView.Handle();
    for (int column = 0; column < static_cast<int>(std::size(kColumns)); ++column) {
        const auto width = static_cast<int>(::SendMessageW(list, LVM_GETCOLUMNWIDTH, column, 0));
        ::SendMessageW(list, LVM_SETCOLUMNWIDTH, column,
                       controls::ScaleBetweenDpis(width, oldDpi, newDpi));
    }
}

// The first selected row; no selection, or a row beyond `servers`, gives nullopt.
std::optional<std::size_t> ServerListDialog::Selected() const {
    const auto row = static_cast<int>(
        ::SendMessageW(listView.Handle(), LVM_GETNEXTITEM, static_cast<WPARAM>(-1), LVNI_SELECTED));
    if (row < 0 || static_cast<std::size_t>(row) >= servers.size()) return std::nullopt;
    return static_cast<std::size_t>(row);
}

void ServerListDialog::UpdateButtons() {
    const std::optional<std::size_t> row = Selected();
    const auto enable = [this](int id, bool on) { ::EnableWindow(Item(id), on ? TRUE : FALSE); };
    enable(IDC_SERVER_EDIT, row.has_value());
    // The console always has a server: the last one stays.
    enable(IDC_SERVER_REMOVE, row && servers.size() > 1);
    // Up needs a row above it and Down a row below: with 3 servers, row 0 enables only Down and
    // row 2 only Up.
    enable(IDC_SERVER_MOVE_UP, row && *row > 0);
    enable(IDC_SERVER_MOVE_DOWN, row && *row + 1 < servers.size());
    // A button that lost its use while it had the focus hands the focus to the list.
    const HWND focus = ::GetFocus();
    // Only a child of this dialog is checked, so a focus outside it is left alone.
    if (focus && ::GetParent(focus) == Handle() && !::IsWindowEnabled(focus)) {
        ::SendMessageW(Handle(), WM_NEXTDLGCTL, reinterpret_cast<WPARAM>(listView.Handle()), TRUE);
    }
}

// Clicks, whether they come from the mouse or from ServerListView's keys, are routed to the list
// actions; everything else goes to the resizable base.
bool ServerListDialog::OnCommand(int id, int notifyCode, HWND control) {
    if (notifyCode == BN_CLICKED) {
        switch (id) {
            case IDC_SERVER_ADD:
                Add();
                return true;
            case IDC_SERVER_EDIT:
                Edit();
                return true;
            case IDC_SERVER_REMOVE:
                Remove();
                return true;
            case IDC_SERVER_MOVE_UP:
                Move(-1);
                return true;
            case IDC_SERVER_MOVE_DOWN:
                Move(1);
                return true;
            case IDC_SERVER_EXPORT:
                Export();
                return true;
            case IDC_SERVER_IMPORT:
                Import();
                return true;
            default:
                break;
        }
    }
    return ResizableDialog::OnCommand(id, notifyCode, control);
}

bool ServerListDialog::HandleMessage(UINT message, WPARAM wParam, LPARAM lParam, LRESULT& result) {
    if (message == WM_NOTIFY) {
        const auto* header = reinterpret_cast<const NMHDR*>(lParam);
        if (header && header->idFrom == IDC_SERVER_LIST_VIEW) {
            if (header->code == LVN_ITEMCHANGED) UpdateButtons();
            // A double-click edits only when a row is selected, so a click on empty space does
            // nothing.
            if (header->code == NM_DBLCLK && Selected()) Edit();
        }
        // Returning false leaves each notification to default handling after reacting to it.
        return false;
    }
    if (message == WM_HELP) {
        // As the other dialogs: the owner knows each dialog's help page.
        if (const HWND owner = ::GetWindow(Handle(), GW_OWNER)) {
            ::SendMessageW(owner, WM_HELP, wParam, lParam);
        }
        result = TRUE;
        return true;
    }
    return ResizableDialog::HandleMessage(message, wParam, lParam, result);
}

// The entry dialog gets a copy of the list and of `entry`, and `entry` changes only on OK.
bool ServerListDialog::EditEntry(ServerEntry& entry, std::size_t index) {
    ServerEntryDialog dialog;
    dialog.list = servers;
    dialog.index = index;
    dialog.entry = entry;
    if (dialog.RunModal(Handle()) != IDOK) return false;
    entry = dialog.entry;
    return true;
}

void ServerListDialog::Add() {
    ServerEntry fresh;
    // An index of servers.size() marks a new entry, which the entry dialog appends to its
    // candidate list.
    if (!EditEntry(fresh, servers.size())) return;
    servers.push_back(fresh);
    ShowList(servers.size() - 1);
}

void ServerListDialog::Edit() {
    const std::optional<std::size_t> row = Selected();
    if (!row) return;
    // A copy is edited so that Cancel leaves `servers` as it was.
    ServerEntry edited = servers[*row];
    if (!EditEntry(edited, *row)) return;
    servers[*row] = edited;
    ShowList(row);
}

void ServerListDialog::Remove() {
    const std::optional<std::size_t> row = Selected();
    // At least one server always stays, matching the rule that disables Remove.
    if (!row || servers.size() <= 1) return;
    servers.erase(servers.begin() + static_cast<std::ptrdiff_t>(*row));
    // The selection keeps its position, or moves to the new last row: removing row 2 of 3 selects
    // row 1.
    ShowList(std::min(*row, servers.size() - 1));
}

void ServerListDialog::Move(int step) {
    const std::optional<std::size_t> row = Selected();
    if (!row) return;
    // With a step of -1 or 1, a target outside the list does nothing.
    const std::ptrdiff_t target = static_cast<std::ptrdiff_t>(*row) + step;
    if (target < 0 || target >= static_cast<std::ptrdiff_t>(servers.size())) return;
    std::swap(servers[*row], servers[static_cast<std::size_t>(target)]);
    // Selecting the target keeps the moved server selected, so repeated moves carry it further.
    ShowList(static_cast<std::size_t>(target));
}

void ServerListDialog::Export() {
    const std::wstring path = choosePath(Handle(), FileUse::kExport);
    if (path.empty()) return;
    std::string reason;
    // A failed write reports the path and the reason, and `servers` stays unchanged.
    if (!WriteListFileBytes(path, WriteServerListFile(servers), reason)) {
        Warn(Handle(),
             ResourceText(IDS_SERVER_FILE_WRITE_FAILED) + "\n" + win::Narrow(path) + "\n" + reason);
    }
}

void ServerListDialog::Import() {
    const std::wstring path = choosePath(Handle(), FileUse::kImport);
    if (path.empty()) return;
    std::string bytes;
    bool tooLarge = false;
    std::string reason;
    if (!ReadListFileBytes(path, bytes, tooLarge, reason)) {
        // A file that is too large gets the import refusal text, built from a single kTooLarge
        // issue.
        if (tooLarge) {
            Warn(Handle(), ImportRefusalText({{0, ServerFileProblem::kTooLarge}}));
        } else {
            Warn(Handle(), ResourceText(IDS_SERVER_FILE_READ_FAILED) + "\n" + win::Narrow(path) +
                               "\n" + reason);
        }
        return;
    }
    ServerListFile read = ReadServerListFile(bytes);
    // Any issue refuses the whole file, so the current list is never partly replaced.
    if (!read.issues.empty()) {
        Warn(Handle(), ImportRefusalText(read.issues));
        return;
    }
    // A file with no servers is refused too, since the list must keep at least one server.
    if (read.servers.empty()) {
        Warn(Handle(), ResourceText(IDS_SERVER_IMPORT_EMPTY));
        return;
    }
    // A server that keeps its name keeps its id, and with it what is filed under it.
    for (ServerEntry& imported : read.servers) {
        for (const ServerEntry& known : servers) {
            // An empty known name matches nothing; when several known servers match, the last
            // one's id wins.
            if (!known.name.empty() && SameServerName(known.name, imported.name))
                imported.id = known.id;
        }
    }
    servers = std::move(read.servers);
    ShowList(0);
}

// Builds the question from the use: export saves and import opens, both with the server-list
// filter and csv as the default extension.
std::wstring ChooseServerListFile(HWND owner, ServerListDialog::FileUse use) {
    const bool exporting = use == ServerListDialog::FileUse::kExport;
    win::FileQuestion question;
    question.saving = exporting;
    question.filterTextId = IDS_SERVER_FILE_FILTER;
    question.titleTextId = exporting ? IDS_SERVER_EXPORT_TITLE : IDS_SERVER_IMPORT_TITLE;
    question.defaultExtension = L"csv";
    return win::AskFilePath(owner, question).path;
}

}  // namespace pelorin::dialogs
