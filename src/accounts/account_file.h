#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace pelorin {

// A file of accounts to add or to give new passwords: UTF-8 comma-separated text (a byte order
// mark allowed) whose first line is the header "account,password". The password may be empty
// where passwords are to be generated.

// Ten times the largest account list the console is built to show; a larger file is not a
// list of accounts.
inline constexpr std::size_t kMaxAccountFileBytes = 16 * 1024 * 1024;
// The most accounts the list window is built for; more in one run is a mistake or an attack.
inline constexpr std::size_t kMaxAccountFileRows = 100000;
// No account name or password a person types is longer; keeps one damaged line from holding
// a whole file's worth of text.
inline constexpr std::size_t kMaxAccountFieldBytes = 256;

struct AccountRow {
    std::size_t line = 0;  // where the row starts in the file, from 1
    std::string account;
    std::string password;
};

enum class AccountFileProblem {
    kTooLarge,         // over kMaxAccountFileBytes: nothing read
    kNotUtf8,          // at the line of the first bad byte: nothing read
    kBadHeader,        // the first line is not "account,password": nothing read
    kUnclosedQuote,    // a quoted field is never closed; the rows before it are read
    kWrongFieldCount,  // not two fields on the row
    kFieldTooLong,     // a field over kMaxAccountFieldBytes
    kTooManyRows,      // rows beyond kMaxAccountFileRows: the first of them named, none read
};

struct AccountFileIssue {
    std::size_t line = 0;
    AccountFileProblem problem = AccountFileProblem::kTooLarge;
};

struct AccountFile {
    std::vector<AccountRow> rows;
    std::vector<AccountFileIssue> issues;  // in line order; the file is usable only when empty
};

AccountFile ReadAccountFile(std::string_view bytes);

}  // namespace pelorin
