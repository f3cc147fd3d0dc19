/*
 * Shows `recipientAddress` in its box. OK ends the dialog only when AcceptSingleEntry accepts that
 * box; otherwise it stays open.
 */
#include "dialogs/send_log_dialog.h"

#include "dialogs/text_entries.h"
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
