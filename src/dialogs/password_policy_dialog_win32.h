#pragma once

#include "accounts/password_policy.h"
#include "controls/icon_button_win32.h"
#include "dialogs/centred_dialog_win32.h"

#include <array>
#include <optional>

namespace pelorin::dialogs {

// "密碼原則": the rules the account dialogs hold a new password to. The caller sets `policy`
// and reads it back after OK; a minimum length outside kMinPolicyLength..kMaxPolicyLength keeps
// the dialog open. 產生範例 shows a password made by the generator under the rules as typed,
// in a read-only box: a sample that the dialog keeps to itself.
class PasswordPolicyDialog : public CentredDialog {
public:
    PasswordPolicyDialog();

    PasswordPolicy policy;
    // The generator's source: the system's secure one, unless a test puts its own here.
    RandomSource random;

protected:
    void ShowValues() override;
    bool OnCommand(int id, int notifyCode, HWND control) override;
    void OnOK() override;

private:
    // The rules as the boxes hold them; nothing once a bad length has been refused.
    std::optional<PasswordPolicy> ReadTyped();
    void ShowSample();

    std::array<controls::IconButton, 3> buttons;
};

}  // namespace pelorin::dialogs
