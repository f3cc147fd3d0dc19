#include "accounts/account_file.h"

#include <gtest/gtest.h>

#include <string>

#include "core/csv_text.h"

namespace pelorin::testing {
namespace {

std::string Rows(const AccountFile& file) {
    std::string text;
    for (const AccountRow& row : file.rows) {
        text += std::to_string(row.line) + ":" + row.account + "|" + row.password + ";";
    }
    return text;
}

std::string Issues(const AccountFile& file) {
    std::string text;
    for (const AccountFileIssue& issue : file.issues) {
        text += std::to_string(issue.line) + ":" + std::to_string(static_cast<int>(issue.problem)) + ";";
    }
    return text;
}

TEST(AccountFileTest, ReadsWhatSpreadsheetsWrite) {
    struct Case {
        const char* name;
        std::string bytes;
        const char* rows;
    };
    const Case cases[] = {
        {"plain, LF", "account,password\nalice,Garden-7\nbob,\n", "2:alice|Garden-7;3:bob|;"},
        {"BOM and CR LF, header in capitals with blanks", "\xEF\xBB\xBF" "Account , PASSWORD\r\nalice,x\r\n",
         "2:alice|x;"},
        {"quoted comma, quote and line break; the row after keeps its line",
         "account,password\n\"a,b\",\"say \"\"hi\"\"\nthere\"\ncarol,z\n",
         "2:a,b|say \"hi\"\nthere;4:carol|z;"},
        {"blank lines skipped, last line without a break", "account,password\n\nalice,1\n\nbob,2",
         "3:alice|1;5:bob|2;"},
        {"blanks kept in values, as the dialogs keep them", "account,password\n alice , pw \n",
         "2: alice | pw ;"},
        {"UTF-8 beyond ASCII", "account,password\n\xE7\x8E\x8B\xE5\xB0\x8F\xE6\x98\x8E,pw\n",
         "2:\xE7\x8E\x8B\xE5\xB0\x8F\xE6\x98\x8E|pw;"},
    };
    for (const Case& c : cases) {
        const AccountFile file = ReadAccountFile(c.bytes);
        EXPECT_EQ(Rows(file), c.rows) << c.name;
        EXPECT_EQ(Issues(file), "") << c.name;
    }
}

TEST(AccountFileTest, NamesTheLineOfEveryProblem) {
    const std::string longField(kMaxAccountFieldBytes + 1, 'x');
    struct Case {
        const char* name;
        std::string bytes;
        AccountFileProblem problem;
        std::size_t line;
        std::size_t rowsKept;
    };
    const Case cases[] = {
        {"no header", "alice,pw\n", AccountFileProblem::kBadHeader, 1, 0},
        {"empty file", "", AccountFileProblem::kBadHeader, 1, 0},
        {"header with a third column", "account,password,quota\n", AccountFileProblem::kBadHeader, 1, 0},
        {"not UTF-8 on line 3", "account,password\na,b\n\xB4\xFA,c\n", AccountFileProblem::kNotUtf8, 3, 0},
        {"three fields", "account,password\na,b\nc,d,e\nf,g\n", AccountFileProblem::kWrongFieldCount, 3, 2},
        {"one field", "account,password\nalice\n", AccountFileProblem::kWrongFieldCount, 2, 0},
        {"field over the bound", "account,password\n" + longField + ",x\n", AccountFileProblem::kFieldTooLong, 2, 0},
        {"quote never closed", "account,password\na,b\n\"c,d\ne,f\n", AccountFileProblem::kUnclosedQuote, 3, 1},
    };
    for (const Case& c : cases) {
        const AccountFile file = ReadAccountFile(c.bytes);
        ASSERT_EQ(file.issues.size(), 1u) << c.name << ": " << Issues(file);
        EXPECT_EQ(file.issues[0].problem, c.problem) << c.name;
        EXPECT_EQ(file.issues[0].line, c.line) << c.name;
        EXPECT_EQ(file.rows.size(), c.rowsKept) << c.name;
    }
}

TEST(AccountFileTest, BoundsOnSizeAndRowsReadNothing) {
    const AccountFile tooLarge = ReadAccountFile(std::string(kMaxAccountFileBytes + 1, 'a'));
    ASSERT_EQ(tooLarge.issues.size(), 1u);
    EXPECT_EQ(tooLarge.issues[0].problem, AccountFileProblem::kTooLarge);

    std::string many = "account,password\n";
    for (std::size_t i = 0; i <= kMaxAccountFileRows; ++i) many += "a" + std::to_string(i) + ",p\n";
    const AccountFile tooMany = ReadAccountFile(many);
    ASSERT_EQ(tooMany.issues.size(), 1u);
    EXPECT_EQ(tooMany.issues[0].problem, AccountFileProblem::kTooManyRows);
    EXPECT_EQ(tooMany.issues[0].line, kMaxAccountFileRows + 2);
    EXPECT_TRUE(tooMany.rows.empty());
}

TEST(CsvTextTest, WrittenFieldsReadBackUnchanged) {
    const std::string values[] = {"", "plain", "a,b", "say \"hi\"", "two\r\nlines", " blank ",
                                  "\xE7\x8E\x8B"};
    std::string text;
    for (const std::string& value : values) text += CsvLine({"x", value});
    const CsvText csv = ReadCsv(text);
    ASSERT_EQ(csv.records.size(), std::size(values));
    for (std::size_t i = 0; i < std::size(values); ++i) {
        EXPECT_EQ(csv.records[i].fields, (std::vector<std::string>{"x", values[i]})) << i;
    }
    EXPECT_FALSE(csv.lastRecordUnended);
}

}  // namespace
}  // namespace pelorin::testing
