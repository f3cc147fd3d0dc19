/*
 * Drives CheckRows with a table of AccountRow entries (line, account, password). Problems flattens
 * the returned RowProblem list into one string, so each whole run is compared in a single
 * assertion. RowCheckInput carries the server-lookup callback, the BulkChange kind, whether
 * passwords are generated, and the PasswordPolicy. The tests copy one input and change a field to
 * show how the same rows are judged differently.
 */
#include "accounts/row_check.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

namespace pelorin::testing {
namespace {

// Each problem becomes "line:refusal;". A duplicate adds "<firstLine" and a policy refusal adds
// "/rule". For example, row 6 repeating row 2's account yields "6:<code><2;".
std::string Problems(const std::vector<RowProblem>& problems) {
    std::string text;
    for (const RowProblem& p : problems) {
        text += std::to_string(p.line) + ":" + std::to_string(static_cast<int>(p.refusal));
        if (p.refusal == RowRefusal::kDuplicate) text += "<" + std::to_string(p.firstLine);
        if (p.refusal == RowRefusal::kPolicy) text += "/" + std::to_string(static_cast<int>(p.rule));
        text += ";";
    }
    return text;
}

// Gives the refusal's enum value as text, so expected strings are built from the enum rather than
// from hard-coded numbers.
std::string Code(RowRefusal refusal) { return std::to_string(static_cast<int>(refusal)); }

TEST(RowCheckTest, EveryRefusalOfEveryRowWithItsLine) {
    // std::less<> makes the set transparent, so count accepts the string_view the callback
    // receives without building a std::string.
    const std::set<std::string, std::less<>> onServer = {"carol", "dave"};
    const auto listed = [&onServer](std::string_view name) { return onServer.count(name) > 0; };
    const std::vector<AccountRow> rows = {
        {2, "alice", "Garden-7"},
        {3, "", "x"},
        {4, "\xF0\x9F\x98\x80", "x"},         // an emoji has no code page 950 form
        {5, "bob", "\xF0\x9F\x98\x80"},
        {6, "alice", "other"},
        {7, "carol", "pw"},
        {8, "erin", ""},
        {9, "Alice", "pw"},                   // another name: the server compares bytes
    };

    // With the default change (adding), rows 2 and 9 pass and carol on row 7 is refused as already
    // present. A row is reported once here, at its first refusal.
    RowCheckInput add;
    add.listedOnServer = listed;
    EXPECT_EQ(Problems(CheckRows(rows, add)),
              "3:" + Code(RowRefusal::kEmptyAccount) + ";4:" + Code(RowRefusal::kAccountNotCp950) +
                  ";5:" + Code(RowRefusal::kPasswordNotCp950) + ";6:" + Code(RowRefusal::kDuplicate) +
                  "<2;7:" + Code(RowRefusal::kAlreadyPresent) + ";8:" + Code(RowRefusal::kEmptyPassword) +
                  ";");

    // For a password reset, the lookup verdict flips: accounts absent from the server are
    // kMissing, and carol passes. Row 8's empty password is no longer refused because passwords
    // are generated. Row 5 carries two problems, kMissing before kPasswordNotCp950. Rows 3, 4 and
    // 6 are not also reported missing.
    RowCheckInput reset = add;
    reset.change = BulkChange::kNewPassword;
    reset.generatesPasswords = true;
    EXPECT_EQ(Problems(CheckRows(rows, reset)),
              "2:" + Code(RowRefusal::kMissing) + ";3:" + Code(RowRefusal::kEmptyAccount) +
                  ";4:" + Code(RowRefusal::kAccountNotCp950) + ";5:" + Code(RowRefusal::kMissing) +
                  ";5:" + Code(RowRefusal::kPasswordNotCp950) + ";6:" + Code(RowRefusal::kDuplicate) +
                  "<2;8:" + Code(RowRefusal::kMissing) + ";9:" + Code(RowRefusal::kMissing) + ";");
}

// Row 5's empty password is filled by the generator, so the policy skips it. Row 4 passes on
// length, but "Carol-1234" contains the account name and is refused with kHoldsAccountName.
TEST(RowCheckTest, PolicyAppliesToGivenPasswordsOnly) {
    RowCheckInput input;
    input.policy.enabled = true;
    input.policy.minLength = 8;
    input.generatesPasswords = true;
    const std::vector<AccountRow> rows = {
        {2, "alice", "Garden-77"}, {3, "bob", "short"}, {4, "carol", "Carol-1234"}, {5, "dave", ""}};
    EXPECT_EQ(Problems(CheckRows(rows, input)),
              "3:" + Code(RowRefusal::kPolicy) + "/" + std::to_string(int(PolicyRule::kTooShort)) +
                  ";4:" + Code(RowRefusal::kPolicy) + "/" +
                  std::to_string(int(PolicyRule::kHoldsAccountName)) + ";");
}

}  // namespace
}  // namespace pelorin::testing
