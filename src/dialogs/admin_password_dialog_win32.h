#pragma once

#include "dialogs/centred_dialog_win32.h"

#include <string>

namespace pelorin::dialogs {

// "管理者密碼": the administrator password. Any non-empty text is accepted: only the server can
// tell a wrong one.
class AdminPasswordDialog : public CentredDialog {
public:
    AdminPasswordDialog();

    std::string password;

protected:
    void ShowValues() override;
    void OnOK() override;
};

}  // namespace pelorin::dialogs
