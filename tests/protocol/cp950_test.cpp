/*
 * Checks conversion between UTF-8 and code page 950: text both can carry makes the round trip
 * exactly, UTF-8 that code page 950 cannot carry or that is malformed gives no result, and invalid
 * code page 950 bytes become U+FFFD.
 */
#include "core/cp950.h"

#include <gtest/gtest.h>

#include <string>

namespace pelorin {
namespace {

// U+FFFD, the Unicode replacement character, encoded in UTF-8.
constexpr char kReplacement[] = "\xEF\xBF\xBD";

// The pair built with an explicit length keeps its NUL byte, which must pass through both ways.
TEST(Cp950Test, ConvertsBothWays) {
    const struct {
        std::string utf8;
        std::string cp950;
    } kPairs[] = {
        {"", ""},
        {"QUIT 250 %", "QUIT 250 %"},
        {"管理者密碼", "\xba\xde\xb2\x7a\xaa\xcc\xb1\x4b\xbd\x58"},
        {"帳號 a1", "\xb1\x62\xb8\xb9 a1"},
        {std::string("a\0b", 3), std::string("a\0b", 3)},
    };
    for (const auto& pair : kPairs) {
        EXPECT_EQ(Utf8ToCp950(pair.utf8), pair.cp950) << pair.utf8;
        EXPECT_EQ(Cp950ToUtf8(pair.cp950), pair.utf8) << pair.utf8;
    }
}

// Besides characters outside the code page, the list holds a bare 0xFF, a sequence cut short and
// an overlong encoding, all malformed UTF-8.
TEST(Cp950Test, RefusesWhatCodePage950CannotCarry) {
    for (const std::string& text :
         {std::string("é"), std::string("한국"), std::string("ok😀"), std::string("\xff"),
          std::string("\xe7\xae"), std::string("\xc0\xaf")}) {
        EXPECT_EQ(Utf8ToCp950(text), std::nullopt) << text;
    }
}

TEST(Cp950Test, InvalidBytesBecomeReplacementCharacters) {
    const struct {
        std::string cp950;
        std::string utf8;
    } kCases[] = {
        {"\xff", kReplacement},
        {"250 \xa4", std::string("250 ") + kReplacement},  // lead byte at the end
        {"\xa4"
         "250",
         std::string(kReplacement) + "250"},  // lead byte, then ASCII
        {"\xa4\xa4\xff\xa4\xe5", std::string("中") + kReplacement + "文"},
        {"\xa3\xc5x", std::string(kReplacement) + "x"},  // unassigned pair
    };
    // A lone lead byte, at the end or before ASCII, yields one U+FFFD and the ASCII after it is
    // kept; an unassigned pair yields one U+FFFD for both bytes.
    for (const auto& c : kCases) EXPECT_EQ(Cp950ToUtf8(c.cp950), c.utf8) << c.cp950;
}

}  // namespace
}  // namespace pelorin
