#pragma once

#include "accounts/password_policy.h"

#include <cstdint>
#include <functional>
#include <optional>
#include <string_view>
#include <vector>

namespace pelorin {

// Where the console keeps its password policy: a subkey of its settings key holding one
// 32-bit number a rule. Missing values read as the policy's defaults, so older settings
// have the policy off.
//   PasswordPolicy: Enabled, MinLength, Lower, Upper, Digit, Symbol, NoAccountName (0/1 but
//   MinLength, which is kMinPolicyLength..kMaxPolicyLength)
namespace policy_settings {

inline constexpr std::string_view kPolicyKey = "PasswordPolicy";
inline constexpr std::string_view kEnabled = "Enabled";
inline constexpr std::string_view kMinLength = "MinLength";
inline constexpr std::string_view kLower = "Lower";
inline constexpr std::string_view kUpper = "Upper";
inline constexpr std::string_view kDigit = "Digit";
inline constexpr std::string_view kSymbol = "Symbol";
inline constexpr std::string_view kNoAccountName = "NoAccountName";

}  // namespace policy_settings

// One stored number of the policy's subkey.
struct PolicyValue {
    std::string_view name;
    std::int32_t number;
};

// Looks up a number of the policy's subkey; nothing when it is missing or of another type.
using PolicyNumberReader = std::function<std::optional<std::int32_t>(std::string_view name)>;

// The stored policy. A value out of its bounds (a flag other than 0 or 1, a length outside
// kMinPolicyLength..kMaxPolicyLength) was not written by the console: it reads as its default.
PasswordPolicy ReadPolicy(const PolicyNumberReader& read);

// Every value of `policy`, each rule written whether or not it changed.
std::vector<PolicyValue> PolicyValues(const PasswordPolicy& policy);

}  // namespace pelorin
