/*
 * Copies `password` into its box when the dialog opens. OK closes the dialog only once
 * AcceptSingleEntry accepts that box; otherwise the dialog stays open.
 */
#include "dialogs/admin_password_dialog_win32.h"

#include "dialogs/text_entries_win32.h"
#include "resource_ids.h"

namespace pelorin::dialogs {

AdminPasswordDialog::AdminPasswordDialog() : CentredDialog(IDD_ADMIN_PASSWORD) {}

void AdminPasswordDialog::ShowValues() {
    ShowTexts(*this, {{password, IDC_ADMIN_PASSWORD}});
}

void AdminPasswordDialog::OnOK() {
    if (AcceptSingleEntry(*this, {password, IDC_ADMIN_PASSWORD})) EndDialog(IDOK);
}

}  // namespace pelorin::dialogs
