/*
 * Shows the server's accounts in a virtual list view backed by an AccountView, which holds the
 * listing and does the filtering and sorting; the list asks for each row's text as it draws it.
 * Three flags, listing, deleting and settingPassword, mark a call out that dispatches messages.
 * Idle() reads them, and UpdateButtons enables the controls from them and from the selection.
 * Refresh, DeleteSelected and SetPasswordOfSelected each set their flag before calling the
 * caller's function and clear it afterwards. Any change to the view's contents, filter or order
 * must be followed by ShowRows, so that the item count, the selection and the drawn rows match the
 * view again.
 */
#include "dialogs/account_list_dialog_win32.h"

#include "dialogs/centred_dialog_win32.h"
#include "dialogs/dialog_texts.h"
#include "dialogs/server_list_file_io_win32.h"
#include "dialogs/server_texts_win32.h"
#include "resource_ids.h"
#include "win/file_dialog.h"
#include "win/handles.h"
#include "win/module.h"
#include "win/text.h"

#include <commdlg.h>
#include <windowsx.h>

#include <algorithm>
#include <cwctype>
#include <utility>

namespace pelorin::dialogs {
namespace {

// The first listing starts once the window shows, so that the user sees what is going on.
constexpr UINT kListOnOpen = WM_APP + 1;

// Attached index for index to the six IconButtons in `buttons`, so this order and that array's
// size go together.
constexpr std::array<int, 6> kButtonIds = {IDC_ACCOUNT_REFRESH,      IDC_ACCOUNT_EXPORT,
                                           IDC_ACCOUNT_SET_PASSWORD, IDC_ACCOUNT_DELETE,
                                           IDC_ACCOUNT_STOP,         IDCANCEL};

// The filter and the list grow with the window; the count and the progress stay under the list,
// the buttons at its right edge, 停止 and 關閉 at the bottom right corner.
constexpr controls::LayoutEntry kLayoutTable[] = {
    {IDC_ACCOUNT_FILTER, controls::StretchX},
    {IDC_ACCOUNT_LIST_VIEW, controls::StretchX | controls::StretchY},
    {IDC_ACCOUNT_COUNT, controls::MoveY | controls::StretchX},
    {IDC_ACCOUNT_PROGRESS, controls::MoveX | controls::MoveY},
    {IDC_ACCOUNT_REFRESH, controls::MoveX},
    {IDC_ACCOUNT_EXPORT, controls::MoveX},
    {IDC_ACCOUNT_SET_PASSWORD, controls::MoveX},
    {IDC_ACCOUNT_DELETE, controls::MoveX},
    {IDC_ACCOUNT_STOP, controls::MoveX | controls::MoveY},
    {IDCANCEL, controls::MoveX | controls::MoveY},
    controls::kLayoutEnd,
};

// Compares the last end.size() characters pairwise with towlower: "Names.TXT" ends with ".txt",
// while a text shorter than `end` is refused before any iterator arithmetic.
bool EndsWithIgnoringCase(const std::wstring& text, std::wstring_view end) {
    if (text.size() < end.size()) return false;
    return std::equal(end.begin(), end.end(), text.end() - static_cast<std::ptrdiff_t>(end.size()),
                      [](wchar_t a, wchar_t b) { return std::towlower(a) == std::towlower(b); });
}

}  // namespace

// The list view and progress bar classes are registered before the dialog template creates those
// controls; the export chooser defaults to the standard dialog, and a test can replace it after
// construction.
AccountListDialog::AccountListDialog() : controls::ResizableDialog(IDD_ACCOUNT_LIST) {
    INITCOMMONCONTROLSEX classes{sizeof(classes), ICC_LISTVIEW_CLASSES | ICC_PROGRESS_CLASS};
    ::InitCommonControlsEx(&classes);
    chooseExportFile = ChooseAccountExportFile;
}

const controls::LayoutEntry* AccountListDialog::GetLayoutTable() const {
    return kLayoutTable;
}

bool AccountListDialog::OnInitDialog() {
    // WS_THICKFRAME gives the window a sizing border, and the layout table moves the controls as
    // it is resized.
    InitLayout(true, WS_THICKFRAME);
    CentreOverOwner(Handle());
    listView.Attach(Handle(), IDC_ACCOUNT_LIST_VIEW);
    for (std::size_t i = 0; i < kButtonIds.size(); ++i) buttons[i].Attach(Handle(), kButtonIds[i]);
    ::SendMessageW(listView.Handle(), LVM_SETEXTENDEDLISTVIEWSTYLE,
                   LVS_EX_FULLROWSELECT | LVS_EX_DOUBLEBUFFER,
                   LVS_EX_FULLROWSELECT | LVS_EX_DOUBLEBUFFER);
    // The column title stays alive in `title` until LVM_INSERTCOLUMNW has copied it.
    std::wstring title = win::LoadResourceText(IDS_ACCOUNT_COLUMN_NAME);
    LVCOLUMNW column{};
    column.mask = LVCF_TEXT | LVCF_FMT;
    column.fmt = LVCFMT_LEFT;
    column.pszText = title.data();
    ::SendMessageW(listView.Handle(), LVM_INSERTCOLUMNW, 0, reinterpret_cast<LPARAM>(&column));
    FitColumn();
    ShowSortMark();
    // The view is still empty here, so the list starts with zero rows and the count text, until
    // the posted listing runs.
    ShowRows();
    ::PostMessageW(Handle(), kListOnOpen, 0, 0);
    ::SendMessageW(Handle(), WM_NEXTDLGCTL, reinterpret_cast<WPARAM>(Item(IDC_ACCOUNT_FILTER)),
                   TRUE);
    // False because the focus was already put in the filter box through WM_NEXTDLGCTL; the dialog
    // manager would otherwise move it to its own choice.
    return false;
}

void AccountListDialog::Refresh() {
    // A second Refresh while one runs, for example a click during the listing's message loop, does
    // nothing; without listAccounts nothing is listed at all.
    if (listing || !listAccounts) return;
    // Set before the call, so the buttons are disabled and the count shows the listing text while
    // the command runs.
    listing = true;
    UpdateButtons();
    ShowCount();
    std::optional<std::vector<std::string>> listed = listAccounts();
    listing = false;
    // The run dispatched messages: the window may have been closed meanwhile.
    if (!::IsWindow(Handle())) return;
    // A failed listing empties the view rather than keeping the old names, and ShowCount then
    // shows the failure text in place of a count.
    listFailed = !listed;
    view.SetAccounts(listed ? std::move(*listed) : std::vector<std::string>{});
    ShowRows();
}

void AccountListDialog::ShowRows() {
    // The rows now stand for other accounts: nothing stays selected. Asked first, since
    // clearing every row's state walks all of them (a hundred thousand on each keystroke).
    if (SelectedCount() > 0) {
        LVITEMW none{};
        none.stateMask = LVIS_SELECTED;
        ::SendMessageW(listView.Handle(), LVM_SETITEMSTATE, static_cast<WPARAM>(-1),
                       reinterpret_cast<LPARAM>(&none));
    }
    ::SendMessageW(listView.Handle(), LVM_SETITEMCOUNT, view.ShownCount(), 0);
    ::InvalidateRect(listView.Handle(), nullptr, TRUE);
    UpdateButtons();
    ShowCount();
}

bool AccountListDialog::Idle() const {
    // Any one of the three calls out in progress makes the window busy.
    return !listing && !deleting && !settingPassword;
}

int AccountListDialog::SelectedCount() const {
    return static_cast<int>(::SendMessageW(listView.Handle(), LVM_GETSELECTEDCOUNT, 0, 0));
}

bool AccountListDialog::CanSetPassword() const {
    // Exactly one row, since the password dialog takes a single account.
    return Idle() && SelectedCount() == 1 && setAccountPassword != nullptr;
}

bool AccountListDialog::CanDelete() const {
    return Idle() && SelectedCount() > 0 && deleteAccount != nullptr;
}

void AccountListDialog::UpdateButtons() {
    const bool idle = Idle();
    const auto enable = [this](int id, bool on) { ::EnableWindow(Item(id), on ? TRUE : FALSE); };
    enable(IDC_ACCOUNT_REFRESH, idle);
    // Export needs at least one shown row, because it writes only what the filter lets through.
    enable(IDC_ACCOUNT_EXPORT, idle && view.ShownCount() > 0);
    enable(IDC_ACCOUNT_SET_PASSWORD, CanSetPassword());
    enable(IDC_ACCOUNT_DELETE, CanDelete());
    // A button that lost its use while it had the focus hands the focus to the list.
    const HWND focus = ::GetFocus();
    if (focus && ::GetParent(focus) == Handle() && !::IsWindowEnabled(focus)) {
        ::SendMessageW(Handle(), WM_NEXTDLGCTL, reinterpret_cast<WPARAM>(listView.Handle()), TRUE);
    }
}

void AccountListDialog::ShowDeleting(bool on) {
    deleting = on;
    // Cleared on entering and on leaving, so a stop from the last run never cuts short the next
    // one; 停止 is enabled again because OnCancel greys it out.
    stopRequested = false;
    ::ShowWindow(Item(IDC_ACCOUNT_PROGRESS), on ? SW_SHOW : SW_HIDE);
    ::ShowWindow(Item(IDC_ACCOUNT_STOP), on ? SW_SHOW : SW_HIDE);
    ::ShowWindow(Item(IDCANCEL), on ? SW_HIDE : SW_SHOW);
    ::EnableWindow(Item(IDC_ACCOUNT_STOP), TRUE);
    ::EnableWindow(Item(IDC_ACCOUNT_FILTER), on ? FALSE : TRUE);
    UpdateButtons();
}

void AccountListDialog::DeleteSelected() {
    if (!CanDelete()) return;
    // The names are copied before any command goes out, so the deletes go by name and not by row
    // index, which may change.
    const std::vector<std::string> names = SelectedNames();
    if (names.empty()) return;
    const std::string question =
        names.size() == 1
            ? ResourceText(IDS_ACCOUNT_DELETE_ONE, {serverName, names.front()})
            : ResourceText(IDS_ACCOUNT_DELETE_MANY, {serverName, std::to_string(names.size())});
    // Cancel is the default: Enter alone deletes nothing.
    if (win::ShowMessageBox(Handle(), question, kApplicationTitle,
                            MB_OKCANCEL | MB_ICONWARNING | MB_DEFBUTTON2) != IDOK) {
        return;
    }
    const HWND progress = Item(IDC_ACCOUNT_PROGRESS);
    ::SendMessageW(progress, PBM_SETRANGE32, 0, static_cast<LPARAM>(names.size()));
    ::SendMessageW(progress, PBM_SETPOS, 0, 0);
    ShowDeleting(true);
    for (std::size_t i = 0; i < names.size() && !stopRequested; ++i) {
        // For the second of five names the count text gets "2" and "5".
        SetItemText(IDC_ACCOUNT_COUNT,
                    ResourceText(IDS_ACCOUNT_DELETING,
                                 {std::to_string(i + 1), std::to_string(names.size())}));
        // Each command dispatches messages while it waits: 停止 is seen between commands.
        const bool deleted = deleteAccount(names[i]);
        ::SendMessageW(progress, PBM_SETPOS, i + 1, 0);
        // The pane tells why; the accounts after a failed one are left as they are.
        if (!deleted) break;
    }
    // Reached when every name is done, on 停止, or on the first failure; in each case the list is
    // fetched again to show what remains.
    ShowDeleting(false);
    Refresh();
}

void AccountListDialog::SetPasswordOfSelected() {
    if (!CanSetPassword()) return;
    // CanSetPassword has just checked that exactly one row is selected, so front() has an element.
    const std::string account = SelectedNames().front();
    settingPassword = true;
    UpdateButtons();
    const std::optional<bool> sent = setAccountPassword(Handle(), account);
    settingPassword = false;
    // The run dispatched messages: the window may have been closed meanwhile.
    if (!::IsWindow(Handle())) return;
    // Nothing was sent: the list is not fetched again, and only the buttons come back.
    if (!sent) {
        UpdateButtons();
        return;
    }
    // Whatever the server answered, the list shows what it holds now.
    Refresh();
    // Refresh went through ShowRows, which cleared the selection, so the account is selected again
    // by name.
    SelectName(account);
}

void AccountListDialog::SelectName(const std::string& name) {
    // A linear scan over the shown rows that stops at the first match; when the filter hides the
    // name, nothing is selected.
    for (std::size_t row = 0; row < view.ShownCount(); ++row) {
        if (view.NameAt(row) != name) continue;
        LVITEMW state{};
        state.stateMask = LVIS_SELECTED | LVIS_FOCUSED;
        state.state = LVIS_SELECTED | LVIS_FOCUSED;
        ::SendMessageW(listView.Handle(), LVM_SETITEMSTATE, row, reinterpret_cast<LPARAM>(&state));
        ::SendMessageW(listView.Handle(), LVM_ENSUREVISIBLE, row, FALSE);
        return;
    }
}

// A mouse click brings screen co-ordinates; for the keyboard, the point is worked out in list
// co-ordinates and then converted.
void AccountListDialog::ShowContextMenu(POINT at, bool fromKeyboard) {
    if (fromKeyboard) {
        // Under the focused row, or the list's corner when no row has the focus.
        RECT place{};
        ::GetClientRect(listView.Handle(), &place);
        const auto row = static_cast<int>(::SendMessageW(listView.Handle(), LVM_GETNEXTITEM,
                                                         static_cast<WPARAM>(-1), LVNI_FOCUSED));
        if (row >= 0) {
            RECT item{};
            item.left = LVIR_LABEL;
            if (::SendMessageW(listView.Handle(), LVM_GETITEMRECT, row,
                               reinterpret_cast<LPARAM>(&item))) {
                // The label rectangle of the focused row replaces the client rectangle, so the
                // menu opens at that row's bottom-left corner; without a focused row it opens at
                // the list's bottom-left corner.
                place = item;
            }
        }
        at = {place.left, place.bottom};
        ::ClientToScreen(listView.Handle(), &at);
    }
    // The menu handle is owned by win::Menu for the rest of this call.
    const win::Menu menu(::CreatePopupMenu());
    if (!menu) return;
    const auto add = [&menu](UINT command, int textId, bool enabled) {
        const std::wstring text = win::LoadResourceText(textId);
        ::AppendMenuW(menu.Get(), MF_STRING | (enabled ? MF_ENABLED : MF_GRAYED), command,
                      text.c_str());
    };
    add(IDM_ACCOUNT_SET_PASSWORD, IDS_ACCOUNT_MENU_SET_PASSWORD, CanSetPassword());
    add(IDM_ACCOUNT_DELETE, IDS_ACCOUNT_MENU_DELETE, CanDelete());
    ::SetMenuDefaultItem(menu.Get(), IDM_ACCOUNT_SET_PASSWORD, FALSE);
    // TPM_RETURNCMD returns the chosen id, or 0 when the menu is dismissed, in place of posting
    // WM_COMMAND.
    const auto command = static_cast<int>(
        ::TrackPopupMenu(menu.Get(), TPM_RETURNCMD | TPM_RIGHTBUTTON | TPM_LEFTALIGN | TPM_TOPALIGN,
                         at.x, at.y, 0, Handle(), nullptr));
    // Routed with notification 0, the value of BN_CLICKED, so the menu items reach the same
    // branches as the buttons.
    if (command != 0) OnCommand(command, 0, nullptr);
}

void AccountListDialog::OnOK() {
    // Enter: on a row sets its password; in the filter box it goes on to the list. The window
    // has no OK button, and Enter never closes it.
    const HWND focus = ::GetFocus();
    if (focus == listView.Handle()) {
        SetPasswordOfSelected();
    } else if (focus == Item(IDC_ACCOUNT_FILTER)) {
        ::SendMessageW(Handle(), WM_NEXTDLGCTL, reinterpret_cast<WPARAM>(listView.Handle()), TRUE);
    }
}

void AccountListDialog::OnCancel() {
    // While deleting, Esc and the close box stop before the next command; the window stays so
    // that the user sees where it stopped.
    if (deleting) {
        stopRequested = true;
        ::EnableWindow(Item(IDC_ACCOUNT_STOP), FALSE);
        return;
    }
    ResizableDialog::OnCancel();
}

// The checks run in order of precedence: a listing in progress, then a failed listing, then the
// total alone without a filter, then shown of total, for example "12" of "3400".
void AccountListDialog::ShowCount() {
    std::string text;
    if (listing) {
        text = ResourceText(IDS_ACCOUNT_LISTING);
    } else if (listFailed) {
        text = ResourceText(IDS_ACCOUNT_LIST_FAILED);
    } else if (view.Filter().empty()) {
        text = ResourceText(IDS_ACCOUNT_COUNT, {std::to_string(view.TotalCount())});
    } else {
        text = ResourceText(IDS_ACCOUNT_COUNT_FILTERED,
                            {std::to_string(view.ShownCount()), std::to_string(view.TotalCount())});
    }
    SetItemText(IDC_ACCOUNT_COUNT, text);
}

// Reads the format of header item 0, clears both arrow flags and sets the one for the view's
// order, leaving the other format bits as they were.
void AccountListDialog::ShowSortMark() {
    const auto header =
        reinterpret_cast<HWND>(::SendMessageW(listView.Handle(), LVM_GETHEADER, 0, 0));
    if (!header) return;
    HDITEMW item{};
    item.mask = HDI_FORMAT;
    ::SendMessageW(header, HDM_GETITEMW, 0, reinterpret_cast<LPARAM>(&item));
    item.fmt &= ~(HDF_SORTUP | HDF_SORTDOWN);
    item.fmt |= view.Descending() ? HDF_SORTDOWN : HDF_SORTUP;
    ::SendMessageW(header, HDM_SETITEMW, 0, reinterpret_cast<LPARAM>(&item));
}

// The one column fills the list's width, whatever the window's size and scale.
void AccountListDialog::FitColumn() {
    ::SendMessageW(listView.Handle(), LVM_SETCOLUMNWIDTH, 0, LVSCW_AUTOSIZE_USEHEADER);
}

std::vector<std::string> AccountListDialog::SelectedNames() const {
    std::vector<std::string> names;
    int row = -1;
    // LVM_GETNEXTITEM starts after `row`, so -1 finds the first selected row; each call continues
    // from the last one found, until -1 comes back.
    while ((row = static_cast<int>(::SendMessageW(listView.Handle(), LVM_GETNEXTITEM,
                                                  static_cast<WPARAM>(row), LVNI_SELECTED))) >= 0) {
        // Stops should the list's selection run past the view's shown rows, so NameAt is never
        // given an index out of range.
        if (static_cast<std::size_t>(row) >= view.ShownCount()) break;
        names.push_back(view.NameAt(static_cast<std::size_t>(row)));
    }
    return names;
}

void AccountListDialog::GiveRowText(LVITEMW& item) {
    // Only text requests for rows in the view's range are answered; anything else is left as the
    // list sent it.
    if (!(item.mask & LVIF_TEXT) || item.iItem < 0 ||
        static_cast<std::size_t>(item.iItem) >= view.ShownCount()) {
        return;
    }
    // The member keeps the wide text alive after this returns, while the list reads it through
    // pszText.
    rowText = win::Widen(view.NameAt(static_cast<std::size_t>(item.iItem)));
    item.pszText = rowText.data();
}

void AccountListDialog::Export() {
    const std::optional<ExportTarget> target = chooseExportFile(Handle());
    // Cancelling or an empty path writes nothing and says nothing.
    if (!target || target->path.empty()) return;
    std::string reason;
    if (!WriteListFileBytes(target->path,
                            accounts::ExportAccounts(view.ShownNames(), target->format), reason)) {
        win::ShowMessageBox(Handle(),
                            ResourceText(IDS_ACCOUNT_FILE_WRITE_FAILED) + "\n" +
                                win::Narrow(target->path) + "\n" + reason,
                            kApplicationTitle, MB_ICONEXCLAMATION | MB_OK);
    }
}

bool AccountListDialog::OnCommand(int id, int notifyCode, HWND control) {
    // Each keystroke in the filter box narrows the view again and rebuilds the rows through
    // ShowRows.
    if (id == IDC_ACCOUNT_FILTER && notifyCode == EN_CHANGE) {
        view.SetFilter(ItemText(IDC_ACCOUNT_FILTER));
        ShowRows();
        return true;
    }
    if (notifyCode == BN_CLICKED && id == IDC_ACCOUNT_REFRESH) {
        Refresh();
        return true;
    }
    if (notifyCode == BN_CLICKED && id == IDC_ACCOUNT_EXPORT) {
        Export();
        return true;
    }
    // A click on a button, or the context menu's item (notification 0 too).
    if (notifyCode == BN_CLICKED && (id == IDC_ACCOUNT_DELETE || id == IDM_ACCOUNT_DELETE)) {
        DeleteSelected();
        return true;
    }
    if (notifyCode == BN_CLICKED &&
        (id == IDC_ACCOUNT_SET_PASSWORD || id == IDM_ACCOUNT_SET_PASSWORD)) {
        SetPasswordOfSelected();
        return true;
    }
    if (notifyCode == BN_CLICKED && id == IDC_ACCOUNT_STOP) {
        // Only while deleting does this stop the run; otherwise it closes the window like Esc.
        OnCancel();
        return true;
    }
    return ResizableDialog::OnCommand(id, notifyCode, control);
}

bool AccountListDialog::HandleMessage(UINT message, WPARAM wParam, LPARAM lParam, LRESULT& result) {
    if (message == kListOnOpen) {
        Refresh();
        result = 0;
        return true;
    }
    if (message == WM_NOTIFY) {
        auto* header = reinterpret_cast<NMHDR*>(lParam);
        if (header && header->idFrom == IDC_ACCOUNT_LIST_VIEW) {
            // Answered here, but false is still returned below, so the default handling also sees
            // every notification.
            if (header->code == LVN_GETDISPINFOW) {
                GiveRowText(reinterpret_cast<NMLVDISPINFOW*>(lParam)->item);
            } else if (header->code == LVN_ITEMCHANGED || header->code == LVN_ODSTATECHANGED) {
                UpdateButtons();
            } else if (header->code == LVN_COLUMNCLICK) {
                // Toggles the order, moves the arrow and rebuilds the rows, which now stand for
                // other names, so the selection is cleared.
                view.SetDescending(!view.Descending());
                ShowSortMark();
                ShowRows();
            } else if (header->code == NM_DBLCLK) {
                SetPasswordOfSelected();
            } else if (header->code == LVN_KEYDOWN &&
                       reinterpret_cast<NMLVKEYDOWN*>(lParam)->wVKey == VK_DELETE) {
                // The Delete key asks for the same confirmation as the button.
                DeleteSelected();
            }
        }
        return false;
    }
    if (message == WM_CONTEXTMENU && reinterpret_cast<HWND>(wParam) == listView.Handle()) {
        // -1 in both co-ordinates: Shift+F10 or the menu key.
        const bool fromKeyboard = lParam == -1;
        ShowContextMenu({GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)}, fromKeyboard);
        result = 0;
        return true;
    }
    if (message == WM_HELP) {
        // As the other dialogs: the owner knows each dialog's help page.
        if (const HWND owner = ::GetWindow(Handle(), GW_OWNER)) {
            ::SendMessageW(owner, WM_HELP, wParam, lParam);
        }
        // TRUE even when there is no owner, so the help request goes no further.
        result = TRUE;
        return true;
    }
    if (message == WM_SIZE) {
        // The base lays the controls out first, so FitColumn sees the list's new width.
        const bool handled = ResizableDialog::HandleMessage(message, wParam, lParam, result);
        FitColumn();
        return handled;
    }
    return ResizableDialog::HandleMessage(message, wParam, lParam, result);
}

std::optional<AccountListDialog::ExportTarget> ChooseAccountExportFile(HWND owner) {
    win::FileQuestion question;
    question.filterTextId = IDS_ACCOUNT_FILE_FILTER;
    question.titleTextId = IDS_ACCOUNT_EXPORT_TITLE;
    // Appended when the user types a name without an extension.
    question.defaultExtension = L"csv";
    const win::FileAnswer answer = win::AskFilePath(owner, question);
    if (answer.path.empty()) return std::nullopt;
    AccountListDialog::ExportTarget target;
    target.path = answer.path;
    // The name's extension decides; without a known one, the file type chosen (CSV first).
    const bool text = EndsWithIgnoringCase(target.path, L".txt") ||
                      (!EndsWithIgnoringCase(target.path, L".csv") && answer.filterIndex == 2);
    target.format = text ? accounts::ExportFormat::kPlainText : accounts::ExportFormat::kCsv;
    return target;
}

}  // namespace pelorin::dialogs
