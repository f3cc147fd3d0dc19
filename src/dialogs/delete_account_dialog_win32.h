#pragma once

#include "dialogs/centred_dialog_win32.h"

#include <string>

namespace pelorin::dialogs {

// "刪除帳號": the mail account to remove.
class DeleteAccountDialog : public CentredDialog {
public:
    DeleteAccountDialog();

    std::string accountName;

protected:
    void ShowValues() override;
    void OnOK() override;
};

}  // namespace pelorin::dialogs
