#pragma once

#include "dialogs/centred_dialog.h"

#include <string>

namespace pelorin::dialogs {

// "新增帳號": a new mail account with its password, typed twice. After OK the caller sends
// the account name and `password`; the confirmation only serves the check.
class AddAccountDialog : public CentredDialog {
public:
    AddAccountDialog();

    std::string accountName;
    std::string password;
    std::string confirmation;

protected:
    void ShowValues() override;
    void OnOK() override;
};

}  // namespace pelorin::dialogs
