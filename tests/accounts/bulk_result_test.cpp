#include "accounts/bulk_result.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

namespace pelorin::testing {
namespace {

TEST(BulkResultTest, EntriesReadBackAndATornLastRecordIsSkipped) {
    std::string file = ResultHeaderLine();
    file += ResultEntryLine({2, "alice", RowOutcome::kSending, ""});
    file += ResultEntryLine({2, "alice", RowOutcome::kRefused, "550 \"no\", said the server"});
    file += ResultEntryLine({3, "b,ob", RowOutcome::kDone, "250 OK"});
    const ResultLog whole = ReadResultLog(file);
    ASSERT_EQ(whole.entries.size(), 3u);
    EXPECT_FALSE(whole.tornLastRecord);
    EXPECT_EQ(whole.entries[1].serverLine, "550 \"no\", said the server");
    EXPECT_EQ(whole.entries[2].account, "b,ob");
    EXPECT_EQ(whole.entries[2].outcome, RowOutcome::kDone);

    // Cut inside the last record, as a crash while writing leaves it.
    const std::string last = ResultEntryLine({4, "carol", RowOutcome::kDone, "250 OK"});
    const ResultLog torn = ReadResultLog(file + last.substr(0, last.size() - 4));
    EXPECT_TRUE(torn.tornLastRecord);
    EXPECT_EQ(torn.entries.size(), 3u);

    const ResultLog damaged = ReadResultLog(file + "x,carol,done,\r\n5,dave,eaten,\r\n");
    EXPECT_EQ(damaged.entries.size(), 3u);
    EXPECT_EQ(damaged.badLines, (std::vector<std::size_t>{5, 6}));

    EXPECT_TRUE(ReadResultLog("account,password\r\nalice,pw\r\n").headerMissing);
}

TEST(BulkResultTest, ResumeSendsNoRowTwice) {
    const std::vector<AccountRow> rows = {{2, "a", "p"}, {3, "b", "p"}, {4, "c", "p"}, {5, "d", "p"},
                                          {6, "e", "p"}, {7, "f", "p"}, {8, "g", "p"}};
    std::string file = ResultHeaderLine();
    const auto add = [&file](std::size_t line, const char* account, RowOutcome outcome) {
        file += ResultEntryLine({line, account, outcome, ""});
    };
    add(2, "a", RowOutcome::kSending), add(2, "a", RowOutcome::kDone);
    add(3, "b", RowOutcome::kSending), add(3, "b", RowOutcome::kRefused);
    add(4, "c", RowOutcome::kSending), add(4, "c", RowOutcome::kNotSent);
    add(5, "d", RowOutcome::kSending);                                      // cut short, landed
    add(6, "e", RowOutcome::kSending), add(6, "e", RowOutcome::kUncertain);  // cut short, not there
    // 7 and 8 never reached
    const ResultLog log = ReadResultLog(file);
    const std::set<std::string, std::less<>> onServer = {"a", "d"};
    const auto listed = [&onServer](std::string_view name) { return onServer.count(name) > 0; };

    using S = ResumeStep;
    const ResumePlan adds = PlanResume(rows, log, BulkChange::kAdd, listed);
    EXPECT_EQ(adds.steps, (std::vector<S>{S::kDoneBefore, S::kRefusedBefore, S::kSend, S::kLandedBefore,
                                          S::kSend, S::kSend, S::kSend}));
    EXPECT_TRUE(adds.foreignLines.empty());

    // A new password leaves no trace to tell whether it landed: the user decides.
    const ResumePlan passwords = PlanResume(rows, log, BulkChange::kNewPassword, listed);
    EXPECT_EQ(passwords.steps, (std::vector<S>{S::kDoneBefore, S::kRefusedBefore, S::kSend, S::kUncertain,
                                               S::kUncertain, S::kSend, S::kSend}));
}

TEST(BulkResultTest, AResultFileOfAnotherAccountFileIsNotResumed) {
    const std::vector<AccountRow> rows = {{2, "alice", "p"}, {3, "bob", "p"}};
    std::string file = ResultHeaderLine();
    file += ResultEntryLine({2, "alice", RowOutcome::kDone, ""});
    file += ResultEntryLine({3, "carol", RowOutcome::kDone, ""});
    file += ResultEntryLine({9, "dave", RowOutcome::kDone, ""});
    const ResumePlan plan = PlanResume(rows, ReadResultLog(file), BulkChange::kAdd, nullptr);
    EXPECT_EQ(plan.foreignLines, (std::vector<std::size_t>{3, 9}));
}

}  // namespace
}  // namespace pelorin::testing
