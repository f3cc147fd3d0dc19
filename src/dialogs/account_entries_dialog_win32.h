#pragma once

#include "accounts/password_policy.h"
#include "dialogs/centred_dialog_win32.h"

#include <string>

namespace pelorin::dialogs {

// The two account dialogs share one form: an account name and a password typed twice, all
// three required, the passwords equal to the letter. Only the template and its box ids
// differ, and which of the two equal passwords the caller sends. With a policy on, the
// password must pass it as well, after those checks.
class AccountEntriesDialog : public CentredDialog {
public:
    std::string accountName;
    std::string password;
    std::string confirmation;
    // Off unless the caller sets one.
    PasswordPolicy passwordPolicy;

protected:
    AccountEntriesDialog(int templateId, int nameBox, int passwordBox, int confirmationBox);
    void ShowValues() override;
    void OnOK() override;

private:
    int nameBox;
    int passwordBox;
    int confirmationBox;
};

}  // namespace pelorin::dialogs
