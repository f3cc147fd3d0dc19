/*
 * Opens the policy dialog on the policy in force; on OK it stores the edited policy, then puts it
 * in force.
 */
#include "console/console_dialog_win32.h"

#include "console/password_policy_store_win32.h"
#include "dialogs/password_policy_dialog_win32.h"

namespace pelorin {

void ConsoleDialog::OnPasswordPolicy() {
    dialogs::PasswordPolicyDialog dialog;
    dialog.policy = commands.PasswordPolicyInForce();
    if (dialog.RunModal(Handle()) != IDOK) return;
    StorePasswordPolicy(store, dialog.policy);
    commands.UsePasswordPolicy(dialog.policy);
}

}  // namespace pelorin
