/*
 * Pure rules for the OK step, kept apart from any window. Emptiness is checked before equality, so
 * an empty box never leads to a mismatch message.
 */
#include "dialogs/ok_step_rules.h"

namespace pelorin::dialogs {

OkStep CheckSingleEntry(std::string_view entry) {
    return entry.empty() ? OkStep::StayOpen : OkStep::Close;
}

OkStep CheckConfirmedPassword(std::string_view password, std::string_view confirmation) {
    // Example: "abc" with "" stays open silently, while "abc" with "Abc" reports a mismatch.
    if (password.empty() || confirmation.empty()) return OkStep::StayOpen;
    return password == confirmation ? OkStep::Close : OkStep::ReportMismatch;
}

OkStep CheckAccountEntries(std::string_view accountName, std::string_view password,
                           std::string_view confirmation) {
    if (accountName.empty()) return OkStep::StayOpen;
    return CheckConfirmedPassword(password, confirmation);
}

}  // namespace pelorin::dialogs
