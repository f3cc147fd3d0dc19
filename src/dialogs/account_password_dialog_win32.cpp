/*
 * Builds the password dialog on the shared account-entries dialog, naming its template and its
 * name, new-password and confirmation boxes.
 */
#include "dialogs/account_password_dialog_win32.h"

#include "resource_ids.h"

namespace pelorin::dialogs {

AccountPasswordDialog::AccountPasswordDialog()
    : AccountEntriesDialog(IDD_ACCOUNT_PASSWORD, IDC_ACCOUNT_PASSWORD_NAME,
                           IDC_ACCOUNT_PASSWORD_NEW, IDC_ACCOUNT_PASSWORD_CONFIRM) {}

}  // namespace pelorin::dialogs
