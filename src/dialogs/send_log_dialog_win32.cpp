/*
 * Puts `recipientAddress` into the recipient box when the dialog opens. OK closes the dialog once
 * AcceptSingleEntry accepts that box, and otherwise leaves it open.
 */
#include "dialogs/send_log_dialog_win32.h"

#include "dialogs/text_entries_win32.h"
#include "resource_ids.h"

namespace pelorin::dialogs {

SendLogDialog::SendLogDialog() : CentredDialog(IDD_SEND_LOG) {}

void SendLogDialog::ShowValues() {
    ShowTexts(*this, {{recipientAddress, IDC_SEND_LOG_RECIPIENT}});
}

void SendLogDialog::OnOK() {
    if (AcceptSingleEntry(*this, {recipientAddress, IDC_SEND_LOG_RECIPIENT})) EndDialog(IDOK);
}

}  // namespace pelorin::dialogs
