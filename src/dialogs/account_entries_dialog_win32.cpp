/*
 * Shows and accepts the shared account form: ShowValues fills the three boxes from the strings,
 * and OnOK ends the dialog only once the entries and the policy both pass.
 */
#include "dialogs/account_entries_dialog_win32.h"

#include "dialogs/policy_refusal_win32.h"
#include "dialogs/text_entries_win32.h"

namespace pelorin::dialogs {

// The box ids are kept so that showing and checking address the same three controls.
AccountEntriesDialog::AccountEntriesDialog(int templateId, int nameBox, int passwordBox,
                                           int confirmationBox)
    : CentredDialog(templateId),
      nameBox(nameBox),
      passwordBox(passwordBox),
      confirmationBox(confirmationBox) {}

void AccountEntriesDialog::ShowValues() {
    ShowTexts(*this,
              {{accountName, nameBox}, {password, passwordBox}, {confirmation, confirmationBox}});
}

void AccountEntriesDialog::OnOK() {
    // The && runs the policy check only after the entry checks pass; if either fails, the dialog
    // stays open.
    if (AcceptAccountEntries(*this, {accountName, nameBox}, {password, passwordBox},
                             {confirmation, confirmationBox}) &&
        AcceptPolicyPassword(*this, passwordPolicy, accountName, {password, passwordBox},
                             {confirmation, confirmationBox})) {
        EndDialog(IDOK);
    }
}

}  // namespace pelorin::dialogs
