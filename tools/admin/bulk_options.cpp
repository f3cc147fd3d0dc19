/*
 * Turns the option names and values of the runs from an account file into a BulkOptions.
 * BulkOptionTakesValue sorts a name into a flag (false), an option with a value (true) or not a
 * bulk option (nullopt), so a caller knows whether to consume the next argument. ApplyBulkOption
 * then changes the options and returns a refusal message when the value is wrong. The password
 * policy starts switched off through OffPolicy, and each policy option switches it on while
 * setting only its own rule.
 */
#include "bulk_options.h"

#include "option_number.h"

#include <string_view>

namespace pelorin::admin {

namespace {

// "lower,upper,digit,symbol" in any order and number.
bool ParseClasses(std::string_view text, PasswordPolicy& policy) {
    if (text.empty()) return false;
    // Walks comma-separated words: "digit,lower" sets two flags, and a repeated word only sets its
    // flag again. An empty text, an empty word as in ",lower", or a trailing comma as in "lower,"
    // all fail.
    while (!text.empty()) {
        const std::size_t comma = text.find(',');
        const std::string_view word = text.substr(0, comma);
        if (word == "lower") {
            policy.needsLower = true;
        } else if (word == "upper") {
            policy.needsUpper = true;
        } else if (word == "digit") {
            policy.needsDigit = true;
        } else if (word == "symbol") {
            policy.needsSymbol = true;
        } else {
            return false;
        }
        if (comma == std::string_view::npos) break;
        text.remove_prefix(comma + 1);
        // A comma with nothing after it leaves an empty text here, so it is refused instead of
        // ending the loop as success.
        if (text.empty()) return false;
    }
    return true;
}

}  // namespace

PasswordPolicy BulkOptions::OffPolicy() {
    PasswordPolicy policy;
    policy.enabled = false;
    policy.minLength = kMinPolicyLength;
    policy.needsLower = false;
    policy.needsUpper = false;
    policy.needsDigit = false;
    policy.needsSymbol = false;
    policy.refusesAccountName = false;
    return policy;
}

std::optional<bool> BulkOptionTakesValue(const std::string& name) {
    if (name == "--skip-refused" || name == "--no-name-in-password") return false;
    if (name == "--result" || name == "--generated-passwords" || name == "--rate" ||
        name == "--min-length" || name == "--require") {
        return true;
    }
    return std::nullopt;
}

std::optional<Message> ApplyBulkOption(const std::string& name, const std::string& value,
                                       BulkOptions& options) {
    // Only the first name ever given is kept, so the message later names the option the user typed
    // first.
    if (options.firstGiven.empty()) options.firstGiven = name;
    if (name == "--skip-refused") {
        options.skipRefused = true;
    } else if (name == "--no-name-in-password") {
        options.policy.enabled = true;
        options.policy.refusesAccountName = true;
    } else if (name == "--result" || name == "--generated-passwords") {
        // An empty file name is refused for both file options.
        if (value.empty()) return Message{Text::kNeedsNonEmptyValue, {name}};
        (name == "--result" ? options.resultFile : options.generatedPasswordsFile) = value;
    } else if (name == "--rate") {
        // The accepted bounds are 1 and kMaxBulkRate, and a refusal quotes the upper bound.
        if (!ParseUnsigned(value, 1, kMaxBulkRate, options.rate)) {
            return Message{Text::kRateRange, {std::to_string(kMaxBulkRate)}};
        }
    } else if (name == "--min-length") {
        // The length is parsed into a local, so a bad value leaves the policy unchanged and still
        // switched off.
        unsigned length = 0;
        if (!ParseUnsigned(value, kMinPolicyLength, kMaxPolicyLength, length)) {
            return Message{Text::kMinLengthRange,
                           {std::to_string(kMinPolicyLength), std::to_string(kMaxPolicyLength)}};
        }
        options.policy.enabled = true;
        options.policy.minLength = length;
    } else if (name == "--require") {
        if (!ParseClasses(value, options.policy)) return Message{Text::kRequireChoice, {}};
        options.policy.enabled = true;
    }
    return std::nullopt;
}

}  // namespace pelorin::admin
