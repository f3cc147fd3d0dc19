/*
 * Puts the account name, password and confirmation into their three boxes when the dialog opens.
 * On OK it ends the dialog only once AcceptAccountEntries accepts all three boxes.
 */
#include "dialogs/add_account_dialog.h"

#include "dialogs/text_entries.h"
#include "resource_ids.h"

namespace pelorin::dialogs {

AddAccountDialog::AddAccountDialog() : CentredDialog(IDD_ADD_ACCOUNT) {}

void AddAccountDialog::ShowValues() {
    ShowTexts(*this, {{accountName, IDC_ADD_ACCOUNT_NAME},
                      {password, IDC_ADD_ACCOUNT_PASSWORD},
                      {confirmation, IDC_ADD_ACCOUNT_CONFIRM}});
}

void AddAccountDialog::OnOK() {
    // When AcceptAccountEntries returns false, the dialog stays open with nothing ended.
    if (AcceptAccountEntries(*this, {accountName, IDC_ADD_ACCOUNT_NAME},
                             {password, IDC_ADD_ACCOUNT_PASSWORD},
                             {confirmation, IDC_ADD_ACCOUNT_CONFIRM})) {
        EndDialog(IDOK);
    }
}

}  // namespace pelorin::dialogs
