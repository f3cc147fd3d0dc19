/*
 * Shows `accountName` in its one box. OK ends the dialog only when AcceptSingleEntry accepts that
 * box; otherwise the dialog stays open.
 */
#include "dialogs/delete_account_dialog_win32.h"

#include "dialogs/text_entries_win32.h"
#include "resource_ids.h"

namespace pelorin::dialogs {

DeleteAccountDialog::DeleteAccountDialog() : CentredDialog(IDD_DELETE_ACCOUNT) {}

void DeleteAccountDialog::ShowValues() {
    ShowTexts(*this, {{accountName, IDC_DELETE_ACCOUNT_NAME}});
}

void DeleteAccountDialog::OnOK() {
    if (AcceptSingleEntry(*this, {accountName, IDC_DELETE_ACCOUNT_NAME})) EndDialog(IDOK);
}

}  // namespace pelorin::dialogs
