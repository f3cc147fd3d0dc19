#pragma once

#include <optional>
#include <string>

#include "accounts/bulk_pacing.h"
#include "accounts/password_policy.h"
#include "messages.h"

namespace pelorin::admin {

// The options of the runs from an account file.
struct BulkOptions {
    bool skipRefused = false;
    // The result file: appended to as the run goes, read again to resume.
    std::string resultFile;
    // Where generated passwords go; empty: empty password cells are refused.
    std::string generatedPasswordsFile;
    unsigned rate = kDefaultBulkRate;
    // Off unless a policy option is given; each option then adds its rule alone.
    PasswordPolicy policy = OffPolicy();
    // The first bulk option given, to name it when the command takes none.
    std::string firstGiven;

    static PasswordPolicy OffPolicy();
};

// Whether name is an option of the runs from an account file, and whether it takes a value.
std::optional<bool> BulkOptionTakesValue(const std::string& name);

// Applies one such option (value empty for a flag); the refusal when the value is wrong.
std::optional<Message> ApplyBulkOption(const std::string& name, const std::string& value,
                                       BulkOptions& options);

}  // namespace pelorin::admin
