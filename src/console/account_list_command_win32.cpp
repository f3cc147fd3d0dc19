#include "console/console_dialog_win32.h"

#include "dialogs/account_list_dialog_win32.h"

namespace pelorin {

// The window lists through the runner, so that the password is asked for and remembered, and
// the conversation shown in the pane, as for the 瀏覽, 編輯 and 刪除 buttons.
void ConsoleDialog::OnAccountList() {
    dialogs::AccountListDialog dialog;
    dialog.listAccounts = [this] { return commands.ListAccounts(); };
    dialog.deleteAccount = [this](const std::string& account) {
        return commands.DeleteAccount(account);
    };
    dialog.setAccountPassword = [this](HWND owner, const std::string& account) {
        return commands.SetAccountPassword(owner, account);
    };
    dialog.serverName = settings.serverAddress;
    dialog.RunModal(Handle());
}

}  // namespace pelorin
