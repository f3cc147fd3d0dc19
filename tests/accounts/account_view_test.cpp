#include "accounts/account_view.h"

#include "core/csv_text.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace pelorin::accounts {
namespace {

std::vector<std::string> Shown(const AccountView& view) {
    std::vector<std::string> names;
    for (std::string_view name : view.ShownNames()) names.emplace_back(name);
    return names;
}

AccountView ViewOf(std::vector<std::string> names) {
    AccountView view;
    view.SetAccounts(std::move(names));
    return view;
}

TEST(AccountViewTest, FilterKeepsSubstringsIgnoringAsciiCaseOnly) {
    const std::vector<std::string> accounts = {"alice",  "Bob",    "ALINA", "bobby", "müller",
                                               "MÜLLER", "陳小明", "小明2", "a.b%c", "x_y"};
    struct Case {
        const char* filter;
        std::vector<std::string> shown;  // ascending
    };
    const Case cases[] = {
        {"",
         {"a.b%c", "alice", "ALINA", "Bob", "bobby", "MÜLLER", "müller", "x_y", "小明2", "陳小明"}},
        {"ali", {"alice", "ALINA"}},
        {"BOB", {"Bob", "bobby"}},
        {"bby", {"bobby"}},
        // Only ASCII letters fold: Ü and ü stay distinct bytes.
        {"ü", {"müller"}},
        {"MÜ", {"MÜLLER"}},
        {"小明", {"小明2", "陳小明"}},
        {"%c", {"a.b%c"}},
        {"_", {"x_y"}},
        {"nobody", {}},
        {"明2", {"小明2"}},
    };
    AccountView view = ViewOf(accounts);
    for (const Case& c : cases) {
        view.SetFilter(c.filter);
        EXPECT_EQ(Shown(view), c.shown) << "filter " << c.filter;
        EXPECT_EQ(view.TotalCount(), accounts.size());
        EXPECT_EQ(view.ShownCount(), c.shown.size()) << "filter " << c.filter;
    }
}

TEST(AccountViewTest, TypingOnAndBackKeepsTheRightRows) {
    AccountView view = ViewOf({"anna", "annabel", "hannah", "bob", "Annette"});
    // Each step narrows or widens what the one before showed.
    const std::vector<std::pair<std::string, std::vector<std::string>>> steps = {
        {"a", {"anna", "annabel", "Annette", "hannah"}},
        {"an", {"anna", "annabel", "Annette", "hannah"}},
        {"ann", {"anna", "annabel", "Annette", "hannah"}},
        {"anna", {"anna", "annabel", "hannah"}},
        {"annab", {"annabel"}},
        {"ann", {"anna", "annabel", "Annette", "hannah"}},
        {"nne", {"Annette"}},
        {"", {"anna", "annabel", "Annette", "bob", "hannah"}},
    };
    for (const auto& [filter, shown] : steps) {
        view.SetFilter(filter);
        EXPECT_EQ(Shown(view), shown) << "filter " << filter;
    }
}

TEST(AccountViewTest, SortsByNameBothWaysAndKeepsFilterOverNewAccounts) {
    AccountView view = ViewOf({"b", "B", "a", "c", "Ab", "aa"});
    EXPECT_EQ(Shown(view), (std::vector<std::string>{"a", "aa", "Ab", "B", "b", "c"}));
    view.SetDescending(true);
    EXPECT_EQ(Shown(view), (std::vector<std::string>{"c", "b", "B", "Ab", "aa", "a"}));
    EXPECT_EQ(view.NameAt(0), "c");

    view.SetFilter("a");
    EXPECT_EQ(Shown(view), (std::vector<std::string>{"Ab", "aa", "a"}));
    // A refresh brings other accounts: filter and order stay in force.
    view.SetAccounts({"zeta", "alpha", "beta", "gamma"});
    EXPECT_EQ(Shown(view), (std::vector<std::string>{"zeta", "gamma", "beta", "alpha"}));
    view.SetAccounts({});
    EXPECT_EQ(view.ShownCount(), 0u);
    EXPECT_EQ(view.TotalCount(), 0u);
}

TEST(AccountViewTest, LargeListFiltersToExactlyTheMatchingNames) {
    std::vector<std::string> accounts;
    constexpr int kAccounts = 100000;
    for (int i = 0; i < kAccounts; ++i) accounts.push_back("user" + std::to_string(i));
    AccountView view = ViewOf(accounts);
    view.SetFilter("USER9999");
    // user9999 and user99990 to user99999.
    EXPECT_EQ(view.ShownCount(), 11u);
    EXPECT_EQ(view.NameAt(0), "user9999");
    EXPECT_EQ(view.NameAt(10), "user99999");
    view.SetFilter("user1");
    // user1, user10-19, user100-199, ..., user10000-19999.
    EXPECT_EQ(view.ShownCount(), 11111u);
}

TEST(AccountViewTest, ExportWritesCsvWithQuotingOrOneNameALine) {
    const std::vector<std::string_view> names = {"alice", "o,neil", "say \"hi\"", "陳小明",
                                                 " padded"};
    const std::string csv = ExportAccounts(names, ExportFormat::kCsv);
    EXPECT_EQ(csv,
              "\xEF\xBB\xBF"
              "account\r\nalice\r\n\"o,neil\"\r\n\"say \"\"hi\"\"\"\r\n陳小明\r\n\" padded\"\r\n");
    // What a spreadsheet reads back is what was listed.
    const CsvText read = ReadCsv(csv);
    ASSERT_EQ(read.records.size(), names.size() + 1);
    EXPECT_EQ(read.records[0].fields, std::vector<std::string>{"account"});
    for (std::size_t i = 0; i < names.size(); ++i) {
        EXPECT_EQ(read.records[i + 1].fields, std::vector<std::string>{std::string(names[i])});
    }

    EXPECT_EQ(ExportAccounts(names, ExportFormat::kPlainText),
              "alice\r\no,neil\r\nsay \"hi\"\r\n陳小明\r\n padded\r\n");
    EXPECT_EQ(ExportAccounts({}, ExportFormat::kCsv),
              "\xEF\xBB\xBF"
              "account\r\n");
    EXPECT_EQ(ExportAccounts({}, ExportFormat::kPlainText), "");
}

}  // namespace
}  // namespace pelorin::accounts
