/*
 * Checks each account-file row on its own and against earlier rows, and collects every refusal in
 * row order. The name is tested for emptiness, then CP950, then a repeat of an earlier name, then
 * its presence on the server. The password is tested separately, so one row can carry both a name
 * refusal and a password refusal.
 */
#include "accounts/row_check.h"

#include <unordered_map>

#include "core/cp950.h"

namespace pelorin {

std::vector<RowProblem> CheckRows(const std::vector<AccountRow>& rows,
                                  const RowCheckInput& input) {
    std::vector<RowProblem> problems;
    // Keys are views into the rows' own account strings, so the rows must outlive the map; each
    // value is the line that first named the account.
    std::unordered_map<std::string_view, std::size_t> firstLineOf;
    for (const AccountRow& row : rows) {
        const auto refuse = [&](RowRefusal refusal) {
            problems.push_back({row.line, row.account, refusal, 0, PolicyRule::kNone});
            // The returned pointer lets the caller fill firstLine or rule at once, before the next
            // push_back can move the vector.
            return &problems.back();
        };
        if (row.account.empty()) {
            refuse(RowRefusal::kEmptyAccount);
        } else if (!Utf8ToCp950(row.account)) {
            refuse(RowRefusal::kAccountNotCp950);
        } else {
            const auto [first, isFirst] = firstLineOf.emplace(row.account, row.line);
            // A repeated name is not looked up on the server again, so it gets only kDuplicate.
            if (!isFirst) {
                refuse(RowRefusal::kDuplicate)->firstLine = first->second;
            } else if (input.listedOnServer) {
                const bool listed = input.listedOnServer(row.account);
                if (input.change == BulkChange::kAdd && listed) refuse(RowRefusal::kAlreadyPresent);
                if (input.change == BulkChange::kNewPassword && !listed) {
                    refuse(RowRefusal::kMissing);
                }
            }
        }
        if (row.password.empty()) {
            // An empty password skips the CP950 and policy checks, whether or not it is refused.
            if (!input.generatesPasswords) refuse(RowRefusal::kEmptyPassword);
            continue;
        }
        if (!Utf8ToCp950(row.password)) {
            refuse(RowRefusal::kPasswordNotCp950);
        } else if (const PolicyRule rule = CheckPassword(input.policy, row.account, row.password);
                   rule != PolicyRule::kNone) {
            refuse(RowRefusal::kPolicy)->rule = rule;
        }
    }
    return problems;
}

}  // namespace pelorin
