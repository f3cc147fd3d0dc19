#include "dialogs/flag_rule.h"
#include "dialogs/interval_rule.h"
#include "dialogs/ok_step_rules.h"
#include "dialogs/placement_rule.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace pelorin::dialogs {
namespace {

struct IntervalCase {
    std::string text;
    std::optional<std::int32_t> expected;
};

TEST(ParseInterval, AcceptsAndRefusesByTheScannerRule) {
    const std::vector<IntervalCase> cases = {
        {"120", 120},
        {" 15 ", 15},
        {"\t15\t", 15},
        {"+5", 5},
        {"0", 0},
        {"000", 0},
        {" 0 ", 0},
        {"-5", -5},
        {"-2147483648", INT32_MIN},
        {"2147483647", INT32_MAX},
        {"99999999999", INT32_MAX},
        {"2147483648", INT32_MAX},
        {"-2147483649", INT32_MIN},
        {"-99999999999999999999", INT32_MIN},
        {"", std::nullopt},
        {"   ", std::nullopt},
        {"\t \t", std::nullopt},
        {"15x", std::nullopt},
        {"x15", std::nullopt},
        {"1 2", std::nullopt},
        {"+0", std::nullopt},
        {"-0", std::nullopt},
        {"+", std::nullopt},
        {"-", std::nullopt},
        {"- 5", std::nullopt},
        {"0x1A", std::nullopt},
        {"1.5", std::nullopt},
        {"\n5", std::nullopt},  // only blanks and tabs are skipped
        {"5\n", std::nullopt},
        {"０", std::nullopt},  // a full-width digit is not a digit
        {"秒", std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE("text: \"" + c.text + "\"");
        EXPECT_EQ(ParseInterval(c.text), c.expected);
    }
}

TEST(ParseInterval, ReadsOnlyTheFirst31Bytes) {
    const std::string blanks30(30, ' ');
    // What lies beyond byte 31 is never seen, whether junk or digits.
    EXPECT_EQ(ParseInterval("7" + blanks30 + "x"), 7);
    EXPECT_EQ(ParseInterval(blanks30 + "12"), 1);
    EXPECT_EQ(ParseInterval(std::string(31, ' ') + "12"), std::nullopt);
    // 32 digits: the first 31 already exceed the range.
    EXPECT_EQ(ParseInterval(std::string(32, '9')), INT32_MAX);
    EXPECT_EQ(ParseInterval("-" + std::string(40, '9')), INT32_MIN);
    // 31 zeros then a digit: the cut leaves a plain zero.
    EXPECT_EQ(ParseInterval(std::string(31, '0') + "5"), 0);
    // A character beyond the limit is dropped whole; one cut at the limit leaves a byte
    // that is not a blank.
    EXPECT_EQ(ParseInterval("42" + std::string(29, ' ') + "秒"), 42);
    EXPECT_EQ(ParseInterval("42" + std::string(28, ' ') + "秒"), std::nullopt);
}

TEST(FormatInterval, WritesPlainSignedDecimals) {
    for (std::int32_t value : {0, 120, -5, INT32_MAX, INT32_MIN}) {
        EXPECT_EQ(ParseInterval(FormatInterval(value)), value);
    }
    EXPECT_EQ(FormatInterval(-5), "-5");
}

TEST(NormaliseFlag, KeepsZeroToTwoAndResetsTheRest) {
    EXPECT_EQ(NormaliseFlag(0), 0);
    EXPECT_EQ(NormaliseFlag(1), 1);
    EXPECT_EQ(NormaliseFlag(2), 2);
    EXPECT_EQ(NormaliseFlag(3), 0);
    EXPECT_EQ(NormaliseFlag(7), 0);
    EXPECT_EQ(NormaliseFlag(-1), 0);
    EXPECT_EQ(NormaliseFlag(INT32_MIN), 0);
    EXPECT_FALSE(FlagShowsChecked(0));
    EXPECT_TRUE(FlagShowsChecked(1));
    EXPECT_TRUE(FlagShowsChecked(2));
    EXPECT_FALSE(FlagShowsChecked(7));
}

TEST(OkStep, SingleEntryNeedsAnyText) {
    EXPECT_EQ(CheckSingleEntry(""), OkStep::StayOpen);
    EXPECT_EQ(CheckSingleEntry(" "), OkStep::Close);
    EXPECT_EQ(CheckSingleEntry("user"), OkStep::Close);
}

TEST(OkStep, PasswordsMustMatchExactlyLetterCaseIncluded) {
    EXPECT_EQ(CheckConfirmedPassword("Secret", "Secret"), OkStep::Close);
    EXPECT_EQ(CheckConfirmedPassword("Secret", "secret"), OkStep::ReportMismatch);
    EXPECT_EQ(CheckConfirmedPassword("ABC", "abc"), OkStep::ReportMismatch);
    EXPECT_EQ(CheckConfirmedPassword("Ａ", "ａ"), OkStep::ReportMismatch);
    EXPECT_EQ(CheckConfirmedPassword("密碼", "密碼"), OkStep::Close);
    EXPECT_EQ(CheckConfirmedPassword("pw ", "pw"), OkStep::ReportMismatch);
    EXPECT_EQ(CheckConfirmedPassword("  ", "  "), OkStep::Close);
}

TEST(OkStep, EmptyEntriesStayOpenBeforeAnyComparison) {
    EXPECT_EQ(CheckConfirmedPassword("", ""), OkStep::StayOpen);
    EXPECT_EQ(CheckConfirmedPassword("a", ""), OkStep::StayOpen);
    EXPECT_EQ(CheckConfirmedPassword("", "a"), OkStep::StayOpen);
    EXPECT_EQ(CheckAccountEntries("", "a", "b"), OkStep::StayOpen);
    EXPECT_EQ(CheckAccountEntries("", "a", "a"), OkStep::StayOpen);
    EXPECT_EQ(CheckAccountEntries("user", "a", "b"), OkStep::ReportMismatch);
    EXPECT_EQ(CheckAccountEntries("user", "a", "a"), OkStep::Close);
    EXPECT_EQ(CheckAccountEntries("user", "", ""), OkStep::StayOpen);
}

TEST(CentredOrigin, CentresOverTheAnchorInsideTheWorkArea) {
    const Rect screen{0, 0, 1024, 768};
    EXPECT_EQ(CentredOrigin({100, 100, 500, 400}, 200, 100, screen), (Point{200, 200}));
    // An owner at the right edge or half off the screen: the dialog stays on the screen.
    EXPECT_EQ(CentredOrigin({900, 700, 1300, 1000}, 200, 100, screen), (Point{824, 668}));
    EXPECT_EQ(CentredOrigin({-400, -300, 100, 100}, 200, 100, screen), (Point{0, 0}));
    // A second monitor to the left, with negative coordinates.
    EXPECT_EQ(CentredOrigin({-1000, 100, -600, 300}, 200, 100, {-1280, 0, 0, 1024}),
              (Point{-900, 150}));
    // Larger than the work area: the top-left corner stays visible.
    EXPECT_EQ(CentredOrigin({0, 0, 100, 100}, 1200, 900, screen), (Point{0, 0}));
}

}  // namespace
}  // namespace pelorin::dialogs
