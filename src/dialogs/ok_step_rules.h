#pragma once

#include <string_view>

namespace pelorin::dialogs {

// What the OK button leads to once the dialog has read its boxes.
enum class OkStep {
    StayOpen,        // something required is empty: no message, the typed text stays
    ReportMismatch,  // the two passwords differ: message, then both password boxes emptied
    Close,           // accepted: the dialog ends with OK
};

// Account name, administrator password, recipient address: one box that must not be empty.
OkStep CheckSingleEntry(std::string_view entry);

// A password typed twice. The two entries must be byte for byte the same, letter case
// included: a case-blind match would accept a confirmation that is not the password the
// account then gets.
OkStep CheckConfirmedPassword(std::string_view password, std::string_view confirmation);

// The account dialogs: the account name is required before the passwords are compared.
OkStep CheckAccountEntries(std::string_view accountName, std::string_view password,
                           std::string_view confirmation);

}  // namespace pelorin::dialogs
