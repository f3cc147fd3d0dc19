#pragma once

#include "dialogs/centred_dialog_win32.h"

#include <string>

namespace pelorin::dialogs {

// "變更管理者密碼": a new administrator password, typed twice. After OK the caller sends
// `newPassword`; the confirmation only serves the check.
class ChangeAdminPasswordDialog : public CentredDialog {
public:
    ChangeAdminPasswordDialog();

    std::string newPassword;
    std::string confirmation;

protected:
    void ShowValues() override;
    void OnOK() override;
};

}  // namespace pelorin::dialogs
