/*
 * Edits a PasswordPolicy. ShowValues puts `policy` into the check boxes and the length box, and
 * ReadTyped turns the boxes back into a policy or refuses the length. Both OK and the generate
 * button go through ReadTyped. Only OK writes the result into `policy`; the sample button leaves
 * `policy` as it was and only fills the sample box.
 */
#include "dialogs/password_policy_dialog_win32.h"

#include "core/secure_random.h"
#include "dialogs/dialog_texts.h"
#include "dialogs/interval_rule.h"
#include "dialogs/server_texts_win32.h"
#include "resource_ids.h"

#include <exception>
#include <string>

namespace pelorin::dialogs {
namespace {

// Kept in the same order as `buttons`, which ShowValues attaches by position.
constexpr int kButtonIds[] = {IDC_POLICY_GENERATE, IDOK, IDCANCEL};

struct FlagBox {
    bool PasswordPolicy::*flag;
    int box;
};

// Each policy flag is paired with its check box. ShowValues and ReadTyped walk this one table, so
// a pair added here is both shown and read back.
constexpr FlagBox kFlagBoxes[] = {
    {&PasswordPolicy::enabled, IDC_POLICY_ENABLED},
    {&PasswordPolicy::needsLower, IDC_POLICY_LOWER},
    {&PasswordPolicy::needsUpper, IDC_POLICY_UPPER},
    {&PasswordPolicy::needsDigit, IDC_POLICY_DIGIT},
    {&PasswordPolicy::needsSymbol, IDC_POLICY_SYMBOL},
    {&PasswordPolicy::refusesAccountName, IDC_POLICY_NO_ACCOUNT_NAME},
};

}  // namespace

PasswordPolicyDialog::PasswordPolicyDialog()
    : CentredDialog(IDD_PASSWORD_POLICY), random(SecureRandom32) {}

void PasswordPolicyDialog::ShowValues() {
    // The buttons are drawn as the console's; they are taken over before they first paint.
    for (std::size_t i = 0; i < buttons.size(); ++i) buttons[i].Attach(Handle(), kButtonIds[i]);
    for (const FlagBox& entry : kFlagBoxes) {
        ::CheckDlgButton(Handle(), entry.box, policy.*entry.flag ? BST_CHECKED : BST_UNCHECKED);
    }
    SetItemText(IDC_POLICY_MIN_LENGTH, std::to_string(policy.minLength));
}

bool PasswordPolicyDialog::OnCommand(int id, int notifyCode, HWND control) {
    if (id == IDC_POLICY_GENERATE && notifyCode == BN_CLICKED) {
        ShowSample();
        return true;
    }
    return CentredDialog::OnCommand(id, notifyCode, control);
}

void PasswordPolicyDialog::OnOK() {
    const std::optional<PasswordPolicy> typed = ReadTyped();
    if (!typed) return;
    policy = *typed;
    EndDialog(IDOK);
}

std::optional<PasswordPolicy> PasswordPolicyDialog::ReadTyped() {
    // The length is a whole number typed as the settings dialog's interval is.
    const std::optional<std::int32_t> length = ParseInterval(ItemText(IDC_POLICY_MIN_LENGTH));
    // Example: with "abc" or a number below kMinPolicyLength in the length box, the message names
    // both limits and the caller gets nothing.
    if (!length || *length < static_cast<std::int32_t>(kMinPolicyLength) ||
        *length > static_cast<std::int32_t>(kMaxPolicyLength)) {
        win::ShowMessageBox(
            Handle(),
            ResourceText(IDS_POLICY_LENGTH_OUT_OF_RANGE,
                         {std::to_string(kMinPolicyLength), std::to_string(kMaxPolicyLength)}),
            kApplicationTitle, MB_ICONEXCLAMATION | MB_OK);
        // Back to the box with its text selected, so that typing replaces it.
        const HWND box = Item(IDC_POLICY_MIN_LENGTH);
        ::SendMessageW(Handle(), WM_NEXTDLGCTL, reinterpret_cast<WPARAM>(box), TRUE);
        ::SendMessageW(box, EM_SETSEL, 0, -1);
        return std::nullopt;
    }
    // Starting from the current policy keeps any field the dialog has no box for.
    PasswordPolicy typed = policy;
    for (const FlagBox& entry : kFlagBoxes) {
        typed.*entry.flag = ::IsDlgButtonChecked(Handle(), entry.box) == BST_CHECKED;
    }
    typed.minLength = static_cast<std::size_t>(*length);
    return typed;
}

void PasswordPolicyDialog::ShowSample() {
    std::optional<PasswordPolicy> rules = ReadTyped();
    if (!rules) return;
    // The rules as typed, even while the policy is off: the sample shows what they would ask.
    rules->enabled = true;
    std::string sample;
    // A failing generator is reported in a message box, and the sample box keeps its previous
    // text.
    try {
        sample = GeneratePassword(*rules, {}, random);
    } catch (const std::exception& failure) {
        win::ShowMessageBox(Handle(),
                            ResourceText(IDS_POLICY_RANDOM_FAILED) + "\n" + failure.what(),
                            kApplicationTitle, MB_ICONEXCLAMATION | MB_OK);
        return;
    }
    SetItemText(IDC_POLICY_SAMPLE, sample);
}

}  // namespace pelorin::dialogs
