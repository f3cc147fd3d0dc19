#include "console/console_dialog_win32.h"

#include "dialogs/account_import_dialog_win32.h"
#include "protocol/admin_vocabulary.h"

namespace pelorin {

// The policy the import checks rows against: the one the account dialogs are held to.
PasswordPolicy ConsoleDialog::ImportPasswordPolicy() const {
    return commands.PasswordPolicyInForce();
}

// The window lists and sends through the runner, so that the password is asked for (over the
// window) and remembered, and each conversation shown in the pane, as for the buttons. Every
// row goes to the server in force when the window opened.
void ConsoleDialog::OnAccountImport() {
    const CommandRunner::ServerPin pin(commands);
    dialogs::AccountImportDialog dialog;
    dialog.listAccounts = [this, &dialog] { return commands.ListAccounts(dialog.Handle()); };
    dialog.changeAccount =
        [this, &dialog](
            BulkChange change, const std::string& account,
            const std::string& password) -> std::optional<dialogs::AccountImportDialog::RowRun> {
        std::optional<CommandRunner::AccountChange> ran = commands.ChangeAccount(
            dialog.Handle(), change == BulkChange::kAdd ? kAddAccountKeyword : kEditAccountKeyword,
            account, password);
        if (!ran) return std::nullopt;
        return dialogs::AccountImportDialog::RowRun{std::move(ran->dialogue),
                                                    std::move(ran->reason)};
    };
    dialog.passwordPolicy = [this] { return ImportPasswordPolicy(); };
    dialog.RunModal(Handle());
}

}  // namespace pelorin
