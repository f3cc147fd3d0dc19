/*
 * Checks CheckPassword and GeneratePassword against each other. The first test tables passwords
 * against the first rule CheckPassword reports. The other two feed GeneratePassword's output back
 * into CheckPassword or count its characters. Each PasswordPolicy is a plain struct that a test
 * copies and changes one field at a time, so each case shows which field changes the verdict.
 * GeneratePassword draws from a RandomSource callable: SecureRandom32 for the real runs, or a
 * seeded std::mt19937 wrapper when the run must repeat.
 */
#include "accounts/password_policy.h"

#include <gtest/gtest.h>

#include <cctype>
#include <random>
#include <set>

#include "core/secure_random.h"

namespace pelorin::testing {
namespace {

// Each password fails at most one rule, so the expected value is unambiguous whatever order
// CheckPassword tests rules in. "Garden 77" shows a space meets needsSymbol. "Garden7…x" has no
// ASCII symbol yet passes with needsSymbol set, so a non-ASCII character counts as the symbol.
// "xx-ALICE-7y" shows the name check ignores case.
TEST(PasswordPolicyTest, NamesTheFirstRuleAPasswordFails) {
    PasswordPolicy on;
    on.enabled = true;
    on.minLength = 8;
    on.needsSymbol = true;
    struct Case {
        const char* account;
        const char* password;
        PolicyRule rule;
    };
    const Case cases[] = {
        {"alice", "Garden-7x", PolicyRule::kNone},
        {"alice", "Gard-7x", PolicyRule::kTooShort},
        // Characters, not bytes: seven Chinese characters are seven, not 21.
        {"alice", "\xE7\x8E\x8B\xE7\x8E\x8B\xE7\x8E\x8B\xE7\x8E\x8B\xE7\x8E\x8B\xE7\x8E\x8B\xE7\x8E\x8B",
         PolicyRule::kTooShort},
        {"alice", "GARDEN-77", PolicyRule::kNoLower},
        {"alice", "garden-77", PolicyRule::kNoUpper},
        {"alice", "Garden-xx", PolicyRule::kNoDigit},
        {"alice", "Garden777", PolicyRule::kNoSymbol},
        {"alice", "Garden 77", PolicyRule::kNone},
        {"alice", "Garden7\xE7\x8E\x8Bx", PolicyRule::kNone},
        {"alice", "xx-ALICE-7y", PolicyRule::kHoldsAccountName},
    };
    // The password is streamed into the failure message so a failing row can be told apart in the
    // output.
    for (const Case& c : cases) {
        EXPECT_EQ(CheckPassword(on, c.account, c.password), c.rule) << c.password;
    }
    // Switching enabled off lets even a one-character password through, so enabled gates every
    // rule at once.
    PasswordPolicy off = on;
    off.enabled = false;
    EXPECT_EQ(CheckPassword(off, "alice", "a"), PolicyRule::kNone);
    // `on` never set refusesAccountName, yet its name case failed above, so that field must
    // default to true.
    PasswordPolicy nameAllowed = on;
    nameAllowed.refusesAccountName = false;
    EXPECT_EQ(CheckPassword(nameAllowed, "alice", "xx-ALICE-7y"), PolicyRule::kNone);
}

// Generated passwords come out exactly minLength long (20 here), and all 200 are distinct.
TEST(PasswordPolicyTest, GeneratedPasswordsPassThePolicyAndDiffer) {
    PasswordPolicy policy;
    policy.enabled = true;
    policy.minLength = 20;
    policy.needsSymbol = true;
    std::set<std::string> seen;
    for (int i = 0; i < 200; ++i) {
        const std::string password = GeneratePassword(policy, "bob", SecureRandom32);
        EXPECT_EQ(password.size(), 20u);
        EXPECT_EQ(CheckPassword(policy, "bob", password), PolicyRule::kNone) << password;
        seen.insert(password);
    }
    // A set of 200 means no two draws repeated.
    EXPECT_EQ(seen.size(), 200u);

    // With the policy off, the defaults still apply, at the generator's own length.
    const std::string plain = GeneratePassword(PasswordPolicy{}, "bob", SecureRandom32);
    // PasswordPolicy{} has enabled false, yet the 16-character output still passes a default
    // policy switched on, so the generator always meets the default rules.
    PasswordPolicy defaults;
    defaults.enabled = true;
    EXPECT_EQ(plain.size(), 16u);
    EXPECT_EQ(CheckPassword(defaults, "bob", plain), PolicyRule::kNone);
}

// A fixed seed of 7 makes the 300 draws repeat exactly from run to run, so the character-coverage
// count below is stable.
TEST(PasswordPolicyTest, GeneratorKeepsOutAOneLetterNameAndUsesTheWholeRange) {
    PasswordPolicy policy;
    policy.enabled = true;
    std::mt19937 engine(7);
    const RandomSource seeded = [&engine] { return static_cast<std::uint32_t>(engine()); };
    std::set<char> used;
    for (int i = 0; i < 300; ++i) {
        const std::string password = GeneratePassword(policy, "a", seeded);
        ASSERT_FALSE(password.empty());
        // A one-letter name keeps that letter out of every password, in either case.
        EXPECT_EQ(password.find('a'), std::string::npos);
        EXPECT_EQ(password.find('A'), std::string::npos);
        used.insert(password.begin(), password.end());
    }
    // Letters that are hard to read back never appear; every other one does.
    for (char c : std::string("0O1lI")) EXPECT_EQ(used.count(c), 0u) << c;
    // 26 lower minus 'a' and 'l' gives 24; 26 upper minus 'A', 'O' and 'I' gives 23; 10 digits
    // minus '0' and '1' gives 8. The total of exactly 55 also shows that no symbol appears when
    // needsSymbol is left unset.
    EXPECT_EQ(used.size(), 24u + 23u + 8u);
}

}  // namespace
}  // namespace pelorin::testing
