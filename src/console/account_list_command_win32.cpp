#include "console/console_dialog_win32.h"

#include "dialogs/account_list_dialog_win32.h"

namespace pelorin {

// The window lists through the runner, so that the password is asked for (over the window)
// and remembered, and the conversation shown in the pane, as for the 瀏覽, 編輯 and 刪除
// buttons. Every command it runs goes to the server it names, the one in force when it opened.
void ConsoleDialog::OnAccountList() {
    const CommandRunner::ServerPin pin(commands);
    dialogs::AccountListDialog dialog;
    dialog.listAccounts = [this, &dialog] { return commands.ListAccounts(dialog.Handle()); };
    dialog.deleteAccount = [this, &dialog](const std::string& account) {
        return commands.DeleteAccount(dialog.Handle(), account);
    };
    dialog.setAccountPassword = [this](HWND owner, const std::string& account) {
        return commands.SetAccountPassword(owner, account);
    };
    dialog.serverName = commands.SelectedServer().host;
    dialog.RunModal(Handle());
}

}  // namespace pelorin
