#pragma once

#include "dialogs/centred_dialog.h"

#include <string>

namespace pelorin::dialogs {

// "修改密碼": a new password for an existing mail account, typed twice. After OK the caller
// sends the account name and `confirmation` (the box labelled "確定密碼："); the password
// box only serves the check.
class AccountPasswordDialog : public CentredDialog {
public:
    AccountPasswordDialog();

    std::string accountName;
    std::string password;
    std::string confirmation;

protected:
    void ShowValues() override;
    void OnOK() override;
};

}  // namespace pelorin::dialogs
