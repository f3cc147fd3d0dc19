/*
 * Tests the result log of a bulk account change and the resume plan built from it. Records written
 * with ResultEntryLine after ResultHeaderLine are read back by ReadResultLog, which reports a torn
 * last record, bad lines and a missing header. PlanResume turns that log and the account rows into
 * one step per row, using a callback that says whether an account is listed on the server. It also
 * reports log lines that name rows outside the account file. Other tests check that records
 * appended after ResultFileLead survive a torn record, and that long server lines are cut so a
 * record stays within kMaxResultRecordBytes.
 */
#include "accounts/bulk_result.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

namespace pelorin::testing {
namespace {

TEST(BulkResultTest, EntriesReadBackAndATornLastRecordIsSkipped) {
    std::string file = ResultHeaderLine();
    file += ResultEntryLine({2, "alice", RowOutcome::kSending, ""});
    // The quotes and comma in the server line must be escaped when written, so the same text comes
    // back from ReadResultLog.
    file += ResultEntryLine({2, "alice", RowOutcome::kRefused, "550 \"no\", said the server"});
    // An account name that holds a comma must also survive the round trip.
    file += ResultEntryLine({3, "b,ob", RowOutcome::kDone, "250 OK"});
    const ResultLog whole = ReadResultLog(file);
    ASSERT_EQ(whole.entries.size(), 3u);
    EXPECT_FALSE(whole.tornLastRecord);
    EXPECT_EQ(whole.entries[1].serverLine, "550 \"no\", said the server");
    EXPECT_EQ(whole.entries[2].account, "b,ob");
    EXPECT_EQ(whole.entries[2].outcome, RowOutcome::kDone);

    // Cut inside the last record, as a crash while writing leaves it.
    const std::string last = ResultEntryLine({4, "carol", RowOutcome::kDone, "250 OK"});
    // Dropping the last four bytes leaves the fourth record unfinished, so it is flagged as torn
    // instead of being counted as an entry.
    const ResultLog torn = ReadResultLog(file + last.substr(0, last.size() - 4));
    EXPECT_TRUE(torn.tornLastRecord);
    EXPECT_EQ(torn.entries.size(), 3u);

    const ResultLog damaged = ReadResultLog(file + "x,carol,done,\r\n5,dave,eaten,\r\n");
    EXPECT_EQ(damaged.entries.size(), 3u);
    EXPECT_EQ(damaged.badLines, (std::vector<std::size_t>{5, 6}));

    // An account file, with its account,password header, read as a result log is reported as
    // having no result header.
    EXPECT_TRUE(ReadResultLog("account,password\r\nalice,pw\r\n").headerMissing);
}

TEST(BulkResultTest, ResumeSendsNoRowTwice) {
    const std::vector<AccountRow> rows = {{2, "a", "p"}, {3, "b", "p"}, {4, "c", "p"}, {5, "d", "p"},
                                          {6, "e", "p"}, {7, "f", "p"}, {8, "g", "p"}};
    std::string file = ResultHeaderLine();
    const auto add = [&file](std::size_t line, const char* account, RowOutcome outcome) {
        file += ResultEntryLine({line, account, outcome, ""});
    };
    // The comma operator pairs each row's sending record with its outcome on one line.
    add(2, "a", RowOutcome::kSending), add(2, "a", RowOutcome::kDone);
    add(3, "b", RowOutcome::kSending), add(3, "b", RowOutcome::kRefused);
    add(4, "c", RowOutcome::kSending), add(4, "c", RowOutcome::kNotSent);
    add(5, "d", RowOutcome::kSending);                                      // cut short, landed
    add(6, "e", RowOutcome::kSending), add(6, "e", RowOutcome::kUncertain);  // cut short, not there
    // 7 and 8 never reached
    const ResultLog log = ReadResultLog(file);
    // std::less<> lets the set be searched with a string_view without building a std::string.
    const std::set<std::string, std::less<>> onServer = {"a", "d"};
    const auto listed = [&onServer](std::string_view name) { return onServer.count(name) > 0; };

    using S = ResumeStep;
    // Trace: row 2 ended done and row 3 refused, so neither is sent again. Row 4 was not sent. Row
    // 5 only reached sending, but "d" is listed, so it landed. Row 6 is uncertain and "e" is not
    // listed, so it is sent. Rows 7 and 8 have no records, so both are sent.
    const ResumePlan adds = PlanResume(rows, log, BulkChange::kAdd, listed);
    EXPECT_EQ(adds.steps, (std::vector<S>{S::kDoneBefore, S::kRefusedBefore, S::kSend, S::kLandedBefore,
                                          S::kSend, S::kSend, S::kSend}));
    EXPECT_TRUE(adds.foreignLines.empty());

    // A new password leaves no trace to tell whether it landed: the user decides.
    const ResumePlan passwords = PlanResume(rows, log, BulkChange::kNewPassword, listed);
    // The listing cannot show a password, so rows 5 and 6 are left to the user instead of being
    // judged by the callback.
    EXPECT_EQ(passwords.steps, (std::vector<S>{S::kDoneBefore, S::kRefusedBefore, S::kSend, S::kUncertain,
                                               S::kUncertain, S::kSend, S::kSend}));
}

// A run killed while writing a record, then resumed: whatever the torn bytes, the records the
// resumed run appends after the lead are read back, so the next resume does not send them again.
TEST(BulkResultTest, RecordsAfterATornOneAreReadOnResume) {
    struct Case {
        const char* name;
        std::string torn;
        std::vector<ResultEntry> tornReadsAs;  // empty: the torn record is a bad line
    };
    const Case cases[] = {
        {"inside a quoted server line",
         "12,bob,refused,\"550 user, exi",
         {{12, "bob", RowOutcome::kRefused, "550 user, exi"}}},
        {"after a line break inside quotes",
         "12,bob,refused,\"550 a\r\n",
         {{12, "bob", RowOutcome::kRefused, "550 a\r\n"}}},
        {"after a doubled quote",
         "12,bob,refused,\"550 \"\"x\"\"",
         {{12, "bob", RowOutcome::kRefused, "550 \"x\""}}},
        {"inside a quoted account", "12,\"b,o", {}},
        {"outside quotes", "12,bob,ref", {}},
        {"after the closing quote",
         "12,bob,refused,\"550 a,b\"",
         {{12, "bob", RowOutcome::kRefused, "550 a,b"}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::string file =
            ResultHeaderLine() + ResultEntryLine({2, "alice", RowOutcome::kDone, ""});
        file += c.torn;
        // The lead is computed from the file as it stands, torn bytes included, and is written
        // before the resumed run's records.
        file += ResultFileLead(file);
        file += ResultEntryLine({13, "carol", RowOutcome::kSending, ""});
        file += ResultEntryLine({13, "carol", RowOutcome::kDone, "250 OK"});
        const ResultLog log = ReadResultLog(file);
        // The last record in the file is now complete, so nothing is torn even though a torn
        // record sits in the middle.
        EXPECT_FALSE(log.tornLastRecord);
        std::vector<ResultEntry> expected = {{2, "alice", RowOutcome::kDone, ""}};
        expected.insert(expected.end(), c.tornReadsAs.begin(), c.tornReadsAs.end());
        expected.push_back({13, "carol", RowOutcome::kSending, ""});
        expected.push_back({13, "carol", RowOutcome::kDone, "250 OK"});
        ASSERT_EQ(log.entries.size(), expected.size());
        for (std::size_t i = 0; i < expected.size(); ++i) {
            EXPECT_EQ(log.entries[i].line, expected[i].line);
            EXPECT_EQ(log.entries[i].account, expected[i].account);
            EXPECT_EQ(log.entries[i].outcome, expected[i].outcome);
            EXPECT_EQ(log.entries[i].serverLine, expected[i].serverLine);
        }
        // A torn record that cannot be read as an entry counts as exactly one bad line. One that
        // can be read counts as none.
        EXPECT_EQ(log.badLines.size(), c.tornReadsAs.empty() ? 1u : 0u);
    }
}

// The server's line is kept whole up to its bound and cut at a character past it; the record
// read back holds the cut line.
TEST(BulkResultTest, ALongServerLineIsCutAtACharacter) {
    const std::string mark(kResultCutMark);
    // The bytes left for text once the cut mark is added. A line over the bound keeps at most this
    // many bytes.
    const std::size_t room = kMaxResultServerLineBytes - mark.size();
    struct Case {
        const char* name;
        std::string line;
        std::string kept;
    };
    std::string han;  // "中", three bytes each
    while (han.size() < 600) han += "\xE4\xB8\xAD";
    const Case cases[] = {
        {"at the bound", std::string(kMaxResultServerLineBytes, 'a'),
         std::string(kMaxResultServerLineBytes, 'a')},
        {"a byte over", std::string(kMaxResultServerLineBytes + 1, 'a'),
         std::string(room, 'a') + mark},
        {"three-byte characters", han, han.substr(0, room / 3 * 3) + mark},
        {"quotes, doubled when written", std::string(5000, '"'), std::string(room, '"') + mark},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each expected line fits the bound, mark included.
        EXPECT_LE(c.kept.size(), kMaxResultServerLineBytes);
        const ResultLog log = ReadResultLog(
            ResultHeaderLine() + ResultEntryLine({2, "alice", RowOutcome::kRefused, c.line}));
        ASSERT_EQ(log.entries.size(), 1u);
        EXPECT_EQ(log.entries[0].serverLine, c.kept);
    }
    // The largest record the bound on the file is reckoned from: every byte of the account and
    // the server's line a quote, doubled when written.
    const std::string account(kMaxAccountFieldBytes, '"');
    const std::string worst =
        ResultEntryLine({kMaxAccountFileBytes + 1, account, RowOutcome::kUncertain,
                         std::string(kMaxResultServerLineBytes, '"')});
    // A server line at the bound, with account and line made entirely of quotes, gives a record
    // exactly the size of kMaxResultRecordBytes.
    EXPECT_EQ(worst.size(), kMaxResultRecordBytes);
    const std::string cut = ResultEntryLine(
        {kMaxAccountFileBytes + 1, account, RowOutcome::kUncertain, std::string(5000, '"')});
    // A longer server line is cut before writing, so the record does not grow past the bound.
    EXPECT_LE(cut.size(), kMaxResultRecordBytes);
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
