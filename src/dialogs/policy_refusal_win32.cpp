/*
 * Turns a CheckPassword refusal into message text by looking up its rule in a table of string ids.
 * The account dialogs use this when a password breaks the policy.
 */
#include "dialogs/policy_refusal_win32.h"

#include "dialogs/server_texts_win32.h"
#include "resource_ids.h"

namespace pelorin::dialogs {
namespace {

struct RuleText {
    PolicyRule rule;
    unsigned id;
};

constexpr RuleText kRuleTexts[] = {
    {PolicyRule::kTooShort, IDS_POLICY_TOO_SHORT},
    {PolicyRule::kNoLower, IDS_POLICY_NO_LOWER},
    {PolicyRule::kNoUpper, IDS_POLICY_NO_UPPER},
    {PolicyRule::kNoDigit, IDS_POLICY_NO_DIGIT},
    {PolicyRule::kNoSymbol, IDS_POLICY_NO_SYMBOL},
    {PolicyRule::kHoldsAccountName, IDS_POLICY_HOLDS_ACCOUNT_NAME},
};

}  // namespace

// A rule absent from the table, such as kNone, falls through the loop and gives an empty string.
std::string PolicyRefusalText(PolicyRule rule, const PasswordPolicy& policy) {
    for (const RuleText& entry : kRuleTexts) {
        if (entry.rule != rule) continue;
        // Only the length message takes an argument: a minLength of 8 is passed as "8".
        if (rule == PolicyRule::kTooShort) {
            return ResourceText(entry.id, {std::to_string(policy.minLength)});
        }
        return ResourceText(entry.id);
    }
    return {};
}

bool AcceptPolicyPassword(const win::Dialog& dialog, const PasswordPolicy& policy,
                          std::string_view accountName, BoundText password,
                          BoundText confirmation) {
    const PolicyRule rule = CheckPassword(policy, accountName, password.value);
    if (rule == PolicyRule::kNone) return true;
    win::ShowMessageBox(dialog.Handle(), PolicyRefusalText(rule, policy),
                        ResourceText(IDS_POLICY_REFUSED_CAPTION), MB_ICONSTOP | MB_OK);
    // Both boxes are emptied, so after the message the user types the password and its
    // confirmation again.
    password.value.clear();
    confirmation.value.clear();
    ShowTexts(dialog, {password, confirmation});
    return false;
}

}  // namespace pelorin::dialogs
