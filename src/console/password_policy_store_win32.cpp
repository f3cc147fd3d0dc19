/*
 * Keeps the password policy as named numbers under one settings key. Reading hands ReadPolicy a
 * lookup by value name, and storing writes each value that PolicyValues yields.
 */
#include "console/password_policy_store_win32.h"

#include "accounts/password_policy_settings.h"

#include <string>

namespace pelorin {

PasswordPolicy ReadStoredPasswordPolicy(const SettingsStore& store) {
    return ReadPolicy([&store](std::string_view name) {
        return store.Number(policy_settings::kPolicyKey, name);
    });
}

void StorePasswordPolicy(const SettingsStore& store, const PasswordPolicy& policy) {
    for (const PolicyValue& value : PolicyValues(policy)) {
        store.WriteValue({std::string(policy_settings::kPolicyKey), std::string(value.name),
                          std::nullopt, value.number});
    }
}

}  // namespace pelorin
