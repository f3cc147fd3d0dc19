#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

namespace pelorin {

// What a new mail-account password must hold before it is sent. Off by default: the server
// then decides alone, as it always has.
struct PasswordPolicy {
    bool enabled = false;
    std::size_t minLength = 10;
    bool needsLower = true;
    bool needsUpper = true;
    bool needsDigit = true;
    bool needsSymbol = false;
    // The account's name may not appear in its password, letter case ignored.
    bool refusesAccountName = true;
};

// Bounds a policy read from settings or options is held to: a minimum above the longest
// password a generator makes could never be met.
inline constexpr std::size_t kMinPolicyLength = 1;
inline constexpr std::size_t kMaxPolicyLength = 64;

// The first rule a password fails, in this order; kNone when it passes or the policy is off.
enum class PolicyRule { kNone, kTooShort, kNoLower, kNoUpper, kNoDigit, kNoSymbol, kHoldsAccountName };

// Length counts characters (UTF-8 sequences), not bytes.
PolicyRule CheckPassword(const PasswordPolicy& policy, std::string_view account,
                         std::string_view password);

// A source of uniformly random 32-bit values; the console and pelorin-admin pass the system's
// secure source (secure_random.h), tests pass a fixed sequence.
using RandomSource = std::function<std::uint32_t()>;

// A password that passes the policy (with the policy off, the policy's defaults turned on):
// of the policy's length, at least 16 characters, drawn from letters, digits and symbols that
// are easy to read back, one of each class the policy asks for. Empty in the unlikely case that
// no draw within a fixed number kept the account's name out.
std::string GeneratePassword(const PasswordPolicy& policy, std::string_view account,
                             const RandomSource& random);

}  // namespace pelorin
