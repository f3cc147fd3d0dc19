/*
 * Checks the plain text the pane's entries become for copying and saving. Each entry becomes its
 * stamped text ended by CRLF, and a separator becomes an empty line. Chosen rows are put back in
 * the pane's order, each taken once, with indices outside the pane dropped and separators at
 * either end left off. A saved pane adds a heading and an empty line in front. A model on a clock
 * that gives both a time and a date supplies the rows, so every stamp in the expected strings is
 * the same.
 */
#include "console/pane_text.h"

#include <gtest/gtest.h>

#include <deque>
#include <string>
#include <vector>

namespace pelorin {
namespace {

std::deque<PaneEntry> SampleRows() {
    // The clock always returns one moment, so every row carries an identical stamp and the
    // expected strings can spell it out in full.
    PaneModel model([] { return DatedTime{{9, 5, 7}, {2026, 3, 4}}; });
    model.AddLine("歡迎", 0, 0, 255);
    model.AddSeparator();
    model.AddReply("220 ready");
    model.AddError("連線失敗");
    // The explicit separator is row 1; the reply and the error each bring their own separator.
    // That gives six rows from four calls and makes 0, 2 and 4 the lines the cases below name.
    return model.Entries();  // welcome, separator, reply, separator, error, separator
}

TEST(PaneText, TheWholePaneIsOneDatedLineARowWithSeparatorsAsEmptyLines) {
    EXPECT_EQ(PaneText(SampleRows()),
              "[2026-03-04 09:05:07] 歡迎\r\n\r\n[2026-03-04 09:05:07] 220 ready\r\n\r\n"
              "[2026-03-04 09:05:07] 連線失敗\r\n\r\n");
    // An empty pane gives an empty string, not a lone line break.
    EXPECT_EQ(PaneText({}), "");
}

TEST(PaneText, ChosenRowsComeInThePanesOrderOnce) {
    const auto rows = SampleRows();
    struct Case {
        std::vector<int> rows;
        std::string text;
    };
    const std::string welcome = "[2026-03-04 09:05:07] 歡迎\r\n";
    const std::string reply = "[2026-03-04 09:05:07] 220 ready\r\n";
    const std::string error = "[2026-03-04 09:05:07] 連線失敗\r\n";
    // {4, 0, 2} comes out as welcome, reply, error, in the pane's order rather than the order
    // asked for. In {1, 2, 3, 2} separators 1 and 3 sit at the ends and go, and the repeated 2
    // gives the reply once.
    const Case cases[] = {
        {{2}, reply},
        {{4, 0, 2}, welcome + reply + error},
        // A separator between lines keeps them apart; at either end it is left off.
        {{0, 1, 2}, welcome + "\r\n" + reply},
        {{1, 2, 3, 2}, reply},
        // Separators alone: nothing to copy.
        {{1}, ""},
        {{3, 5, 1}, ""},
        {{-1, 6, 99}, ""},
        {{}, ""},
    };
    for (const Case& c : cases) EXPECT_EQ(PaneText(rows, c.rows), c.text);
}

TEST(PaneText, ARowOfDashesThatIsNotASeparatorIsKept) {
    // The row has the separator's text but was never added as a separator, so it is copied as an
    // ordinary line: the text alone does not make a row a separator.
    std::deque<PaneEntry> rows{{SeparatorText(), RgbColour(0, 0, 0), {}}};
    EXPECT_EQ(PaneText(rows), SeparatorText() + "\r\n");
}

TEST(PaneText, AStampedRowOfAClockWithoutDateIsKeptAsItIs) {
    // A clock that gives only a time of day yields a stamp without a date, and PaneText copies it
    // unchanged.
    PaneModel model([] { return TimeOfDay{9, 5, 7}; });
    model.AddLine("x", 0, 0, 0);
    EXPECT_EQ(PaneText(model.Entries()), "[09:05:07] x\r\n");
}

TEST(PaneText, ASavedPaneStartsWithItsHeading) {
    // The heading is written as given, then an empty line, then exactly the text the whole pane
    // copies to.
    EXPECT_EQ(SavedPaneText("server 127.0.0.1, 2026-03-04 10:00:00", SampleRows()),
              "server 127.0.0.1, 2026-03-04 10:00:00\r\n\r\n" + PaneText(SampleRows()));
    // Each field after the year is zero-padded to two digits, so 5, 6 and 7 become 05:06:07.
    EXPECT_EQ(FormatCalendarTime({2026, 3, 4, 5, 6, 7}), "2026-03-04 05:06:07");
}

TEST(PaneText, SuggestedFileNameCarriesDateAndTime) {
    EXPECT_EQ(SuggestedPaneFileName({2026, 3, 4, 5, 6, 7}), "Pelorin-20260304-050607.txt");
    // Fields that already have two digits pass through unpadded.
    EXPECT_EQ(SuggestedPaneFileName({2026, 12, 31, 23, 59, 59}), "Pelorin-20261231-235959.txt");
}

}  // namespace
}  // namespace pelorin
