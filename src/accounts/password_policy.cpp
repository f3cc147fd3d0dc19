#include "accounts/password_policy.h"

#include <algorithm>
#include <cctype>
#include <vector>

namespace pelorin {
namespace {

// No 0/O, 1/l/I: generated passwords are often read off a sheet and typed again.
constexpr std::string_view kLower = "abcdefghijkmnopqrstuvwxyz";
constexpr std::string_view kUpper = "ABCDEFGHJKLMNPQRSTUVWXYZ";
constexpr std::string_view kDigits = "23456789";
constexpr std::string_view kSymbols = "!#%+-=?@_";
// Shorter generated passwords are weaker than the policies people ask for.
constexpr std::size_t kMinGeneratedLength = 16;
// A name of one or two common characters can make a draw fail now and then, never this often.
constexpr int kMaxGenerateDraws = 10000;

std::size_t CharacterCount(std::string_view text) {
    return static_cast<std::size_t>(std::count_if(text.begin(), text.end(), [](char c) {
        return (static_cast<unsigned char>(c) & 0xC0) != 0x80;
    }));
}

template <typename Test>
bool Has(std::string_view text, Test test) {
    return std::any_of(text.begin(), text.end(),
                       [&test](char c) { return test(static_cast<unsigned char>(c)) != 0; });
}

// Anything not a letter or digit counts as a symbol, characters beyond ASCII included.
bool HasSymbol(std::string_view text) {
    return std::any_of(text.begin(), text.end(), [](char c) {
        const auto byte = static_cast<unsigned char>(c);
        return byte >= 0x80 || (std::isprint(byte) != 0 && std::isalnum(byte) == 0);
    });
}

std::string AsciiLower(std::string_view text) {
    std::string lower(text);
    for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return lower;
}

// Uniform in [0, bound) without the modulo's bias.
std::uint32_t Below(std::uint32_t bound, const RandomSource& random) {
    const std::uint32_t limit = UINT32_MAX - UINT32_MAX % bound;
    std::uint32_t value = random();
    while (value >= limit) value = random();
    return value % bound;
}

char Pick(std::string_view from, const RandomSource& random) {
    return from[Below(static_cast<std::uint32_t>(from.size()), random)];
}

}  // namespace

PolicyRule CheckPassword(const PasswordPolicy& policy, std::string_view account,
                         std::string_view password) {
    if (!policy.enabled) return PolicyRule::kNone;
    if (CharacterCount(password) < policy.minLength) return PolicyRule::kTooShort;
    if (policy.needsLower && !Has(password, [](unsigned char c) { return std::islower(c); })) return PolicyRule::kNoLower;
    if (policy.needsUpper && !Has(password, [](unsigned char c) { return std::isupper(c); })) return PolicyRule::kNoUpper;
    if (policy.needsDigit && !Has(password, [](unsigned char c) { return std::isdigit(c); })) return PolicyRule::kNoDigit;
    if (policy.needsSymbol && !HasSymbol(password)) return PolicyRule::kNoSymbol;
    if (policy.refusesAccountName && !account.empty() &&
        AsciiLower(password).find(AsciiLower(account)) != std::string::npos) {
        return PolicyRule::kHoldsAccountName;
    }
    return PolicyRule::kNone;
}

std::string GeneratePassword(const PasswordPolicy& policy, std::string_view account,
                             const RandomSource& random) {
    PasswordPolicy wanted = policy;
    if (!wanted.enabled) wanted = PasswordPolicy{};
    wanted.enabled = true;
    const std::size_t length = std::max(wanted.minLength, kMinGeneratedLength);

    std::vector<std::string_view> classes = {kLower, kUpper, kDigits};
    if (wanted.needsSymbol) classes.push_back(kSymbols);
    std::string all;
    for (std::string_view c : classes) all += c;

    // One of every class first, the rest from all of them, then shuffled; drawn again in the
    // rare case the account's name came out inside it.
    for (int draw = 0; draw < kMaxGenerateDraws; ++draw) {
        std::string password;
        for (std::string_view c : classes) password += Pick(c, random);
        while (password.size() < length) password += Pick(all, random);
        for (std::size_t i = password.size() - 1; i > 0; --i) {
            std::swap(password[i], password[Below(static_cast<std::uint32_t>(i + 1), random)]);
        }
        if (CheckPassword(wanted, account, password) == PolicyRule::kNone) return password;
    }
    return {};
}

}  // namespace pelorin
