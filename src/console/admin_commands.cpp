// The administration commands of the console's buttons: each makes sure an admin password
// is known, collects its arguments in a dialog and runs one session.

#include "console/console_dialog.h"
#include "dialogs/account_password_dialog.h"
#include "dialogs/add_account_dialog.h"
#include "dialogs/admin_password_dialog.h"
#include "dialogs/change_admin_password_dialog.h"
#include "dialogs/delete_account_dialog.h"
#include "dialogs/send_log_dialog.h"
#include "protocol/admin_session.h"
#include "protocol/admin_vocabulary.h"
#include "protocol/stored_admin_password.h"
#include "resources/resource_ids.h"

#include <exception>

namespace pelorin {

// Shown as a warning when a button is pressed while the previous session is still running.
const char ConsoleDialog::kSessionBusyText[] = "前一個工作仍在與伺服器連線，請稍候再試";

bool ConsoleDialog::SessionBusy() const {
    // False when no session has been created yet.
    return session && session->IsRunning();
}

// Returns whether the id belongs to these buttons. Every command goes through GuardCommand; a
// click on the status line does not.
bool ConsoleDialog::RouteAdminCommand(int id) {
    switch (id) {
        case IDC_LOGIN:
            return GuardCommand(&ConsoleDialog::OnLogin);
        case IDC_CHANGE_ADMIN_PASSWORD:
            return GuardCommand(&ConsoleDialog::OnChangeAdminPassword);
        case IDC_SEND_LOG:
            return GuardCommand(&ConsoleDialog::OnSendLog);
        case IDC_ADD_ACCOUNT:
            return GuardCommand(&ConsoleDialog::OnAddAccount);
        case IDC_EDIT_ACCOUNT:
            return GuardCommand(&ConsoleDialog::OnEditAccount);
        case IDC_DELETE_ACCOUNT:
            return GuardCommand(&ConsoleDialog::OnDeleteAccount);
        case IDC_LIST_ACCOUNTS:
            return GuardCommand(&ConsoleDialog::OnBrowseAccounts);
        case IDC_RESTART:
            return GuardCommand(&ConsoleDialog::OnRestartServer);
        case IDC_STATUS_LINE:
            OnStatusLineClicked();
            return true;
        default:
            return false;
    }
}

// Starting a command replaces the session; the one still inside its Run must finish first.
bool ConsoleDialog::GuardCommand(void (ConsoleDialog::*handler)()) {
    if (SessionBusy()) {
        AddWarning(kSessionBusyText);
        // The id counts as handled even when the command is refused.
        return true;
    }
    (this->*handler)();
    return true;
}

void ConsoleDialog::MarkLoggedIn() {
    SetItemText(IDC_LOGIN, "重新登入");
}

bool ConsoleDialog::EnsureAdminPassword() {
    // A stored password skips the prompt. A prompted one is stored before any command uses it.
    if (!GetStoredPassword().empty()) return true;
    dialogs::AdminPasswordDialog prompt;
    if (prompt.RunModal(Handle()) != IDOK) return false;
    enteredPassword = prompt.password;
    SetStoredPassword(enteredPassword);
    MarkLoggedIn();
    return true;
}

bool ConsoleDialog::StartCommand(const std::string& password, const std::string& keyword,
                                 const std::string& firstArg, const std::string& secondArg) {
    try {
        // The new session replaces the previous one, which GuardCommand has already found not
        // running.
        session = AdminSession::Create(this);
        session->Run(serverAddress, adminPort, password, keyword, firstArg, secondArg);
        return true;
    } catch (const std::exception&) {
        AddWarning("連線異常");
        return false;
    }
}

void ConsoleDialog::OnLogin() {
    dialogs::AdminPasswordDialog prompt;
    if (prompt.RunModal(Handle()) != IDOK) return;
    enteredPassword = prompt.password;
    // Login sends the entered password itself and only the keyword.
    if (!StartCommand(enteredPassword, std::string(kLoginKeyword))) return;
    // A password that could not even be sent is not worth remembering.
    if (session->LastOutcome() == AdminSession::Outcome::kValueRefused) return;
    SetStoredPassword(enteredPassword);
    MarkLoggedIn();
}

void ConsoleDialog::OnChangeAdminPassword() {
    if (!EnsureAdminPassword()) return;
    dialogs::ChangeAdminPasswordDialog dialog;
    if (dialog.RunModal(Handle()) != IDOK) return;
    enteredPassword = dialog.newPassword;
    // The command authenticates with the old stored password and carries the new one as its
    // argument.
    if (!StartCommand(GetStoredPassword(), std::string(kChangeAdminPasswordKeyword),
                      enteredPassword))
        return;
    // The server never saw a new password that could not be sent: keep the one that works.
    if (session->LastOutcome() == AdminSession::Outcome::kValueRefused) return;
    // From here on, later commands authenticate with the new password.
    SetStoredPassword(enteredPassword);
}

void ConsoleDialog::OnSendLog() {
    if (!EnsureAdminPassword()) return;
    dialogs::SendLogDialog dialog;
    if (dialog.RunModal(Handle()) != IDOK) return;
    // A recipient without "@" is sent with the server's address appended.
    StartCommand(GetStoredPassword(), std::string(kSendLogKeyword),
                 CompleteRecipient(dialog.recipientAddress, serverAddress));
}

void ConsoleDialog::OnAddAccount() {
    if (!EnsureAdminPassword()) return;
    dialogs::AddAccountDialog dialog;
    if (dialog.RunModal(Handle()) != IDOK) return;
    StartCommand(GetStoredPassword(), std::string(kAddAccountKeyword), dialog.accountName,
                 dialog.password);
}

void ConsoleDialog::OnEditAccount() {
    if (!EnsureAdminPassword()) return;
    dialogs::AccountPasswordDialog dialog;
    if (dialog.RunModal(Handle()) != IDOK) return;
    // The dialog's confirmation field is what goes out as the account's new password.
    StartCommand(GetStoredPassword(), std::string(kEditAccountKeyword), dialog.accountName,
                 dialog.confirmation);
}

void ConsoleDialog::OnDeleteAccount() {
    if (!EnsureAdminPassword()) return;
    dialogs::DeleteAccountDialog dialog;
    if (dialog.RunModal(Handle()) != IDOK) return;
    // Deleting sends only the account name, with no second argument.
    StartCommand(GetStoredPassword(), std::string(kDeleteAccountKeyword), dialog.accountName);
}

void ConsoleDialog::OnBrowseAccounts() {
    if (!EnsureAdminPassword()) return;
    // Browsing and restarting send the keyword alone.
    StartCommand(GetStoredPassword(), std::string(kListAccountsKeyword));
}

void ConsoleDialog::OnRestartServer() {
    if (!EnsureAdminPassword()) return;
    StartCommand(GetStoredPassword(), std::string(kRestartKeyword));
}

}  // namespace pelorin
