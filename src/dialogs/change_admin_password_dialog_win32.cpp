/*
 * Shows the new password and its confirmation in their two boxes. OK ends the dialog only when
 * AcceptConfirmedPassword accepts the pair; otherwise the dialog stays open for another try.
 */
#include "dialogs/change_admin_password_dialog_win32.h"

#include "dialogs/text_entries_win32.h"
#include "resource_ids.h"

namespace pelorin::dialogs {

ChangeAdminPasswordDialog::ChangeAdminPasswordDialog() : CentredDialog(IDD_CHANGE_ADMIN_PASSWORD) {}

void ChangeAdminPasswordDialog::ShowValues() {
    ShowTexts(*this,
              {{newPassword, IDC_NEW_ADMIN_PASSWORD}, {confirmation, IDC_CONFIRM_ADMIN_PASSWORD}});
}

void ChangeAdminPasswordDialog::OnOK() {
    if (AcceptConfirmedPassword(*this, {newPassword, IDC_NEW_ADMIN_PASSWORD},
                                {confirmation, IDC_CONFIRM_ADMIN_PASSWORD})) {
        EndDialog(IDOK);
    }
}

}  // namespace pelorin::dialogs
