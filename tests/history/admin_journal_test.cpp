/*
 * Tests the CSV admin journal through its public calls only. Entries appended by one AdminJournal
 * are read back by a later one over the same file, with commas, quotes and line breaks intact.
 * Each test gets its own temporary folder from the fixture. Between a writer's scope and a
 * reader's, a test cuts or grows the file with std::filesystem, so Append and Read meet what a
 * crash or a long run would leave.
 */
#include "history/admin_journal.h"

#include <gtest/gtest.h>

#include <fstream>
#include <random>

namespace pelorin::testing {
namespace {

namespace fs = std::filesystem;

class AdminJournalTest : public ::testing::Test {
protected:
    // The folder name joins a random_device number with the current test's name, so separate runs
    // and separate tests do not meet in one file; nothing is created here.
    AdminJournalTest()
        : folder(fs::temp_directory_path() /
                 ("pelorin-journal-" + std::to_string(std::random_device{}()) + "-" +
                  ::testing::UnitTest::GetInstance()->current_test_info()->name())),
          file(folder / "journal.csv") {}
    // The error_code overload of remove_all does not throw, so a missing folder or a file still
    // held open cannot fail the destructor.
    ~AdminJournalTest() override {
        std::error_code ignored;
        fs::remove_all(folder, ignored);
    }
    fs::path folder;
    fs::path file;
};

// Time, server and command stay fixed, leaving account, outcome and server line as the fields
// tests vary; comparing whole entries then checks every field's round trip.
JournalEntry Entry(const std::string& account, const std::string& outcome = "done",
                   const std::string& line = "") {
    return {"2026-12-13T08:05:09+08:00", "總公司", "AUSR", account, outcome, line};
}

TEST_F(AdminJournalTest, LinesReadBackWithTheirCommasQuotesAndBreaks) {
    {
        // The inner scope destroys the first journal before another opens the same file, so the
        // read-back covers reopening as well as appending.
        AdminJournal journal(file);
        ASSERT_TRUE(journal.Append(Entry("alice"))) << journal.LastError();
        ASSERT_TRUE(journal.Append(Entry("b,ob", "refused", "550 \"b,ob\" exists")));
    }
    AdminJournal again(file);
    // The account holds CR LF, so reading must not split the record at the embedded break.
    ASSERT_TRUE(again.Append(Entry("carol\r\nx")));
    const AdminJournal::Reading reading = again.Read();
    EXPECT_EQ(reading.entries,
              (std::vector<JournalEntry>{Entry("alice"), Entry("b,ob", "refused", "550 \"b,ob\" exists"),
                                         Entry("carol\r\nx")}));
    EXPECT_FALSE(reading.tornLastLine);
    // The file is read raw: getline leaves the trailing \r, which shows the header line ends in CR
    // LF.
    std::ifstream in(file, std::ios::binary);
    std::string first;
    std::getline(in, first);
    EXPECT_EQ(first, "time,server,command,account,outcome,server_line\r");
}

TEST_F(AdminJournalTest, ALineCutShortByACrashIsSkippedThenWrittenOver) {
    {
        AdminJournal journal(file);
        ASSERT_TRUE(journal.Append(Entry("alice")));
        ASSERT_TRUE(journal.Append(Entry("a-much-longer-account-name-than-the-next")));
    }
    // Trimming 7 bytes leaves the second, longer line without its end, as a write interrupted
    // mid-line would.
    fs::resize_file(file, fs::file_size(file) - 7);
    AdminJournal journal(file);
    AdminJournal::Reading torn = journal.Read();
    EXPECT_TRUE(torn.tornLastLine);
    EXPECT_EQ(torn.entries, std::vector<JournalEntry>{Entry("alice")});

    // Appending after a torn line must overwrite it rather than join onto it: the healed read has
    // exactly two entries and no torn flag.
    ASSERT_TRUE(journal.Append(Entry("bob")));
    const AdminJournal::Reading healed = journal.Read();
    EXPECT_FALSE(healed.tornLastLine);
    EXPECT_EQ(healed.entries, (std::vector<JournalEntry>{Entry("alice"), Entry("bob")}));
}

TEST_F(AdminJournalTest, AFullJournalMovesAsideAndBothAreRead) {
    {
        AdminJournal journal(file);
        ASSERT_TRUE(journal.Append(Entry("alice")));
    }
    // As if it had grown to its bound.
    fs::resize_file(file, kMaxJournalBytes);
    {
        // A newline as the last byte makes the padded file end on a whole line, so the size bound,
        // not a torn line, is what the next Append meets.
        std::fstream end(file, std::ios::in | std::ios::out | std::ios::binary);
        end.seekp(static_cast<std::streamoff>(kMaxJournalBytes - 1));
        end.put('\n');
    }
    AdminJournal journal(file);
    ASSERT_TRUE(journal.Append(Entry("bob")));
    // The full file moves to the .1 name, and the small size of the current file shows it did not
    // keep the padded content.
    EXPECT_TRUE(fs::exists(fs::path(file.string() + ".1")));
    EXPECT_LT(fs::file_size(file), 200u);
    const AdminJournal::Reading reading = journal.Read();
    ASSERT_FALSE(reading.entries.empty());
    // Read covers the moved-aside file and then the current one, so alice from the old file leads
    // and bob ends the list.
    EXPECT_EQ(reading.entries.front(), Entry("alice"));
    EXPECT_EQ(reading.entries.back(), Entry("bob"));
    // Fields are cut at their bound, so no line holds a journal hostage.
    ASSERT_TRUE(journal.Append(Entry(std::string(kMaxJournalFieldBytes * 3, 'x'))));
    EXPECT_EQ(journal.Read().entries.back().account.size(), kMaxJournalFieldBytes);
}

}  // namespace
}  // namespace pelorin::testing
