/*
 * Tests three text helpers of the line grammar, each against a table of inputs and expected
 * outputs. RouteReport trims white space, matches a leading marker to pick the line's kind, and
 * strips that marker. DisplayForm turns doubled percent signs into single ones and drops CR and
 * LF. VisibleControls rewrites control characters as visible escapes. Each row runs under
 * SCOPED_TRACE, so a failure names the input that caused it.
 */
#include "protocol/line_grammar.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

namespace pelorin {
namespace {

// One expected routing: the raw report, the kind it should get, and the text left once its marker
// is removed.
struct RouteCase {
    std::string report;
    LineKind kind;
    std::string text;
};

TEST(RouteReport, PicksTheFirstMatchingPrefixOfTheTrimmedText) {
    // Matching is case-sensitive and needs the whole marker, so "ERR" and "L||" stay Plain while a
    // bare "WARN" is a Warning with empty text. Trimming comes before matching, but a blank right
    // after the marker stays, as in " 220 ready". Only the first marker counts, so "|||L|||both"
    // is a Reply and "ERR-x|||y" is an Error.
    const std::vector<RouteCase> cases = {
        {"|||250 OK", LineKind::Reply, "250 OK"},
        {"ERR-connect failed", LineKind::Error, "connect failed"},
        {"L|||alt", LineKind::AltReply, "alt"},
        {"WARNlate reply", LineKind::Warning, "late reply"},
        {"QUIT", LineKind::Plain, "QUIT"},
        {"WARN", LineKind::Warning, ""},
        {"warn lower case", LineKind::Plain, "warn lower case"},
        {"Err-mixed case", LineKind::Plain, "Err-mixed case"},
        {"|||L|||both", LineKind::Reply, "L|||both"},
        {"  \t ERR-message \r\n", LineKind::Error, "message"},
        {"||| 220 ready", LineKind::Reply, " 220 ready"},
        {"\v\fL|||x\f", LineKind::AltReply, "x"},
        {"||", LineKind::Plain, "||"},
        {"ERR", LineKind::Plain, "ERR"},
        {"L||", LineKind::Plain, "L||"},
        {"   ", LineKind::Plain, ""},
        {"", LineKind::Plain, ""},
        // U+3000 (ideographic space) is a character, not white space.
        {"\xe3\x80\x80WARN", LineKind::Plain, "\xe3\x80\x80WARN"},
        {"ERR-x|||y", LineKind::Error, "x|||y"},
    };
    for (const RouteCase& c : cases) {
        SCOPED_TRACE("report: \"" + c.report + "\"");
        const RoutedLine line = RouteReport(c.report);
        EXPECT_EQ(line.kind, c.kind);
        EXPECT_EQ(line.text, c.text);
        // Only the Error kind asks for the window; a warning leaves showWindow false.
        EXPECT_EQ(line.showWindow, c.kind == LineKind::Error);
    }
}

TEST(DisplayForm, UnescapesPercentPairsAndDropsLineBreaks) {
    // Pairs are read from the left, so "%%%" gives one "%" from the pair and keeps the lone third,
    // ending as "%%". Two percent signs with CR LF between them are not a pair: "%\r\n%" ends as
    // "%%".
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"100%% done", "100% done"},
        {"%%%%", "%%"},
        {"%%%", "%%"},
        {"50% lone", "50% lone"},
        {"%", "%"},
        {"line\r\nbreak", "linebreak"},
        {"\r\r\n\nx\n", "x"},
        {"%\r\n%", "%%"},
        {"\xe5\xae\x8c\xe6\x88\x90\xef\xbc\x81", "\xe5\xae\x8c\xe6\x88\x90\xef\xbc\x81"},
    };
    for (const auto& [text, shown] : cases) {
        SCOPED_TRACE("text: \"" + text + "\"");
        EXPECT_EQ(DisplayForm(text), shown);
    }
}

TEST(VisibleControls, ShowsEveryControlCharacterButTabAsAnEscape) {
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"plain text", "plain text"},
        {"tab\tkept", "tab\tkept"},
        {"\x1b]52;c;aGk=\x07", "\\x1B]52;c;aGk=\\x07"},
        {std::string("nul\0byte", 8), "nul\\x00byte"},
        {"del\x7f", "del\\x7F"},
        {"c1 \xc2\x9b and \xc2\x80", "c1 \\u009B and \\u0080"},
        // U+00A0 and the CJK text around it are not controls.
        {"\xc2\xa0\xe5\xae\x8c\xe6\x88\x90", "\xc2\xa0\xe5\xae\x8c\xe6\x88\x90"},
        {"\xc2", "\xc2"},
    };
    for (const auto& [text, shown] : cases) {
        SCOPED_TRACE("text: \"" + text + "\"");
        EXPECT_EQ(VisibleControls(text), shown);
    }
    // The display form shows them so too, after dropping CR and LF; a writer that keeps CR
    // shows it as the others.
    EXPECT_EQ(DisplayForm("a\r\n\x1b[31mb"), "a\\x1B[31mb");
    // With CrShown::kEscaped the CR is escaped like any other control and is not dropped. LF is
    // still removed and "%%" still halves, so "cr\rmid%%\n" gives "cr\x0Dmid%".
    EXPECT_EQ(DisplayForm("cr\rmid%%\n", CrShown::kEscaped), "cr\\x0Dmid%");
}

}  // namespace
}  // namespace pelorin
