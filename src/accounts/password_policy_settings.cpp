/*
 * Maps the password policy to and from the console's stored numbers: ReadPolicy pulls each rule
 * through the caller's reader and falls back to the struct's defaults, and PolicyValues turns
 * every field into one named number for writing back.
 */
#include "accounts/password_policy_settings.h"

namespace pelorin {
namespace {

namespace keys = policy_settings;

bool ReadFlag(const PolicyNumberReader& read, std::string_view name, bool fallback) {
    const std::optional<std::int32_t> stored = read(name);
    // Only 0 and 1 are flags; a stored 2 or -1, like a missing value, reads as the fallback.
    if (!stored || (*stored != 0 && *stored != 1)) return fallback;
    return *stored == 1;
}

std::int32_t Flag(bool on) {
    return on ? 1 : 0;
}

}  // namespace

PasswordPolicy ReadPolicy(const PolicyNumberReader& read) {
    const PasswordPolicy defaults;
    PasswordPolicy policy;
    policy.enabled = ReadFlag(read, keys::kEnabled, defaults.enabled);
    const std::optional<std::int32_t> length = read(keys::kMinLength);
    // A length outside 1..64, say 0 or 65, leaves policy.minLength at its default of 10.
    if (length && *length >= static_cast<std::int32_t>(kMinPolicyLength) &&
        *length <= static_cast<std::int32_t>(kMaxPolicyLength)) {
        policy.minLength = static_cast<std::size_t>(*length);
    }
    policy.needsLower = ReadFlag(read, keys::kLower, defaults.needsLower);
    policy.needsUpper = ReadFlag(read, keys::kUpper, defaults.needsUpper);
    policy.needsDigit = ReadFlag(read, keys::kDigit, defaults.needsDigit);
    policy.needsSymbol = ReadFlag(read, keys::kSymbol, defaults.needsSymbol);
    policy.refusesAccountName = ReadFlag(read, keys::kNoAccountName, defaults.refusesAccountName);
    return policy;
}

std::vector<PolicyValue> PolicyValues(const PasswordPolicy& policy) {
    // MinLength is written as its number, the flags as 0 or 1.
    return {
        {keys::kEnabled, Flag(policy.enabled)},
        {keys::kMinLength, static_cast<std::int32_t>(policy.minLength)},
        {keys::kLower, Flag(policy.needsLower)},
        {keys::kUpper, Flag(policy.needsUpper)},
        {keys::kDigit, Flag(policy.needsDigit)},
        {keys::kSymbol, Flag(policy.needsSymbol)},
        {keys::kNoAccountName, Flag(policy.refusesAccountName)},
    };
}

}  // namespace pelorin
