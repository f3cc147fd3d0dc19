#pragma once

#include "accounts/account_view.h"
#include "controls/icon_button_win32.h"
#include "controls/resizable_dialog_win32.h"
#include "win/control.h"

#include <windows.h>
#include <commctrl.h>

#include <array>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace pelorin::dialogs {

// "帳號清單": the accounts of the console's server as the list command names them, in a
// virtual list (a listing may hold a hundred thousand names) narrowed by a filter as the user
// types, sorted by name either way (a click on the column's title), with 重新整理 to list
// again, 匯出 to write what is shown to a CSV or text file, 設定密碼 to set the selected
// account's password and 刪除 to delete the selected accounts one command after another (both
// also from the list's context menu). Opening the window lists at once.
class AccountListDialog : public controls::ResizableDialog {
public:
    AccountListDialog();

    // Runs the list command and gives the accounts its reply named (UTF-8, as shown), or
    // nothing when the run did not complete (the pane tells why). Set by the caller.
    std::function<std::optional<std::vector<std::string>>()> listAccounts;

    // The file 匯出 writes and its form, nothing when the user cancels: the standard save
    // dialog, unless a test puts its own here.
    struct ExportTarget {
        std::wstring path;
        accounts::ExportFormat format = accounts::ExportFormat::kCsv;
    };
    std::function<std::optional<ExportTarget>(HWND owner)> chooseExportFile;

    // Deletes one account with the delete command; true when the server took it. Set by the
    // caller; without it nothing is deleted.
    std::function<bool(const std::string& account)> deleteAccount;
    // Sets one account's password through the account password dialog, owned by `owner`, with
    // the account's name filled in: nothing when nothing was sent (the dialog or the password
    // prompt cancelled, or another run in progress), else true when the server took it. Set by
    // the caller; without it no password is set.
    std::function<std::optional<bool>(HWND owner, const std::string& account)> setAccountPassword;
    // The server the accounts are on, as the confirmation names it.
    std::string serverName;

    const accounts::AccountView& View() const { return view; }
    // The names of the selected rows, in the order shown.
    std::vector<std::string> SelectedNames() const;
    // 重新整理: lists again; the filter and the order stay.
    void Refresh();
    // 刪除: after one confirmation, the selected accounts one delete command after another,
    // with the progress shown; 停止 (or Esc) stops before the next command, and a command that
    // fails stops the rest. Lists again afterwards.
    void DeleteSelected();
    // 設定密碼 (also Enter or a double click on the row, or the context menu): the password of
    // the one selected account, then lists again with that account still selected. With several
    // selected it does nothing: the dialog sets one account, and picking one of them for the
    // user would change a password he may not have meant.
    void SetPasswordOfSelected();

protected:
    bool OnInitDialog() override;
    bool OnCommand(int id, int notifyCode, HWND control) override;
    bool HandleMessage(UINT message, WPARAM wParam, LPARAM lParam, LRESULT& result) override;
    const controls::LayoutEntry* GetLayoutTable() const override;
    void OnCancel() override;
    void OnOK() override;

private:
    void ShowRows();
    void ShowCount();
    void ShowSortMark();
    // Buttons usable for what is shown and selected, and not while a run is in progress.
    void UpdateButtons();
    // The progress bar and 停止 in place while deleting.
    void ShowDeleting(bool on);
    void FitColumn();
    void Export();
    // The list's text of one row, asked for as the list draws it.
    void GiveRowText(LVITEMW& item);
    // No run in progress.
    bool Idle() const;
    int SelectedCount() const;
    // What can be done with the selection now.
    bool CanSetPassword() const;
    bool CanDelete() const;
    // The context menu of the list at `at` (screen), or under the focused row for the keyboard.
    void ShowContextMenu(POINT at, bool fromKeyboard);
    // Selects the row of `name` alone and scrolls it into view, when it is shown.
    void SelectName(const std::string& name);

    accounts::AccountView view;
    win::Control listView;
    std::array<controls::IconButton, 6> buttons;
    // A run is in progress: it dispatches messages, and a second one must wait for it.
    bool listing = false;
    bool deleting = false;
    bool settingPassword = false;
    // 停止 was clicked: no further delete command starts.
    bool stopRequested = false;
    // The last run did not complete.
    bool listFailed = false;
    // The text handed to the list for the row it draws; it must outlive the notification.
    std::wstring rowText;
};

// The standard save dialog for an account list file: CSV or text, by the file type chosen or
// the name's extension.
std::optional<AccountListDialog::ExportTarget> ChooseAccountExportFile(HWND owner);

}  // namespace pelorin::dialogs
