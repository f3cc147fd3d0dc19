/*
 * Shows the account name and both password boxes from the dialog's strings and, on OK, closes with
 * IDOK only when AcceptAccountEntries returns true; otherwise the dialog stays open with what was
 * typed.
 */
#include "dialogs/account_password_dialog.h"

#include "dialogs/text_entries.h"
#include "resource_ids.h"

namespace pelorin::dialogs {

AccountPasswordDialog::AccountPasswordDialog() : CentredDialog(IDD_ACCOUNT_PASSWORD) {}

void AccountPasswordDialog::ShowValues() {
    ShowTexts(*this, {{accountName, IDC_ACCOUNT_PASSWORD_NAME},
                      {password, IDC_ACCOUNT_PASSWORD_NEW},
                      {confirmation, IDC_ACCOUNT_PASSWORD_CONFIRM}});
}

void AccountPasswordDialog::OnOK() {
    if (AcceptAccountEntries(*this, {accountName, IDC_ACCOUNT_PASSWORD_NAME},
                             {password, IDC_ACCOUNT_PASSWORD_NEW},
                             {confirmation, IDC_ACCOUNT_PASSWORD_CONFIRM})) {
        EndDialog(IDOK);
    }
}

}  // namespace pelorin::dialogs
