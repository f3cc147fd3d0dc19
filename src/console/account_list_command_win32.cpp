#include "console/console_dialog_win32.h"

#include "dialogs/account_list_dialog_win32.h"

namespace pelorin {

// The window lists through the runner, so that the password is asked for and remembered, and
// the conversation shown in the pane, as for the 列表 button.
void ConsoleDialog::OnAccountList() {
    dialogs::AccountListDialog dialog;
    dialog.listAccounts = [this] { return commands.ListAccounts(); };
    dialog.RunModal(Handle());
}

}  // namespace pelorin
