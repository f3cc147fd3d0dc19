#pragma once

#include "accounts/password_policy.h"
#include "dialogs/text_entries_win32.h"

#include <string>
#include <string_view>

namespace pelorin::dialogs {

// Why the policy refused a password, in the account dialogs' words; the length rule names
// the policy's minimum. Empty for PolicyRule::kNone.
std::string PolicyRefusalText(PolicyRule rule, const PasswordPolicy& policy);

// The account dialogs' last OK step, after their own checks: a password the policy refuses
// is reported as a mismatch is (a message box owned by the dialog, then both password boxes
// emptied). True when the dialog may close; always with the policy off.
bool AcceptPolicyPassword(const win::Dialog& dialog, const PasswordPolicy& policy,
                          std::string_view accountName, BoundText password, BoundText confirmation);

}  // namespace pelorin::dialogs
