#pragma once

#include "dialogs/centred_dialog_win32.h"

#include <string>

namespace pelorin::dialogs {

// "傳送系統記錄檔": the address to which the server mails its system log, as typed (the caller
// completes one without an at sign).
class SendLogDialog : public CentredDialog {
public:
    SendLogDialog();

    std::string recipientAddress;

protected:
    void ShowValues() override;
    void OnOK() override;
};

}  // namespace pelorin::dialogs
