#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "accounts/account_file.h"
#include "accounts/password_policy.h"

namespace pelorin {

// What a run from an account file does with each row: add it (AUSR) or give it a new
// password (EUSR).
enum class BulkChange { kAdd, kNewPassword };

enum class RowRefusal {
    kEmptyAccount,        // the dialogs refuse an empty name too
    kAccountNotCp950,     // the name cannot travel in code page 950
    kPasswordNotCp950,
    kEmptyPassword,       // and no password is to be generated
    kDuplicate,           // the same name on an earlier row: see firstLine
    kAlreadyPresent,      // adding an account the server already lists
    kMissing,             // a new password for an account the server does not list
    kPolicy,              // the password fails the policy: see rule
};

struct RowProblem {
    std::size_t line = 0;
    std::string account;
    RowRefusal refusal = RowRefusal::kEmptyAccount;
    std::size_t firstLine = 0;              // kDuplicate: the row that named it first
    PolicyRule rule = PolicyRule::kNone;    // kPolicy: the first rule it failed
};

struct RowCheckInput {
    BulkChange change = BulkChange::kAdd;
    // Names the server listed, by one list command before the run.
    std::function<bool(std::string_view)> listedOnServer;
    PasswordPolicy policy;
    // Empty passwords are to be generated: no refusal for them, no policy check either (the
    // generator follows the policy).
    bool generatesPasswords = false;
};

// Every refusal of every row, in row order; a row can have more than one. Names compare byte
// for byte, as the server compares them.
std::vector<RowProblem> CheckRows(const std::vector<AccountRow>& rows, const RowCheckInput& input);

}  // namespace pelorin
