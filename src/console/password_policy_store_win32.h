#pragma once

#include "accounts/password_policy.h"
#include "console/settings_store_win32.h"

namespace pelorin {

// The password policy under the console's settings key (password_policy_settings.h has the
// layout); off when nothing is stored.
PasswordPolicy ReadStoredPasswordPolicy(const SettingsStore& store);
void StorePasswordPolicy(const SettingsStore& store, const PasswordPolicy& policy);

}  // namespace pelorin
