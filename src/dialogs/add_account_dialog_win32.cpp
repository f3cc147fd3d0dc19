/*
 * Hands the shared account-entries base this dialog's template and its name, password and
 * confirmation box ids.
 */
#include "dialogs/add_account_dialog_win32.h"

#include "resource_ids.h"

namespace pelorin::dialogs {

AddAccountDialog::AddAccountDialog()
    : AccountEntriesDialog(IDD_ADD_ACCOUNT, IDC_ADD_ACCOUNT_NAME, IDC_ADD_ACCOUNT_PASSWORD,
                           IDC_ADD_ACCOUNT_CONFIRM) {}

}  // namespace pelorin::dialogs
