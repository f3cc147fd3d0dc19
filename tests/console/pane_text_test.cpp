#include "console/pane_text.h"

#include <gtest/gtest.h>

#include <deque>
#include <string>
#include <vector>

namespace pelorin {
namespace {

std::deque<PaneEntry> SampleRows() {
    PaneModel model([] { return TimeOfDay{9, 5, 7}; });
    model.AddLine("歡迎", 0, 0, 255);
    model.AddSeparator();
    model.AddReply("220 ready");
    model.AddError("連線失敗");
    return model.Entries();  // welcome, separator, reply, separator, error, separator
}

TEST(PaneText, TheWholePaneIsOneLineARowWithSeparatorsAsEmptyLines) {
    EXPECT_EQ(PaneText(SampleRows()),
              "[09:05:07] 歡迎\r\n\r\n[09:05:07] 220 ready\r\n\r\n[09:05:07] 連線失敗\r\n\r\n");
    EXPECT_EQ(PaneText({}), "");
}

TEST(PaneText, ChosenRowsComeInThePanesOrderOnce) {
    const auto rows = SampleRows();
    struct Case {
        std::vector<int> rows;
        std::string text;
    };
    const Case cases[] = {
        {{2}, "[09:05:07] 220 ready\r\n"},
        {{4, 0, 2}, "[09:05:07] 歡迎\r\n[09:05:07] 220 ready\r\n[09:05:07] 連線失敗\r\n"},
        {{2, 3, 2}, "[09:05:07] 220 ready\r\n\r\n"},
        {{-1, 6, 99}, ""},
        {{}, ""},
    };
    for (const Case& c : cases) EXPECT_EQ(PaneText(rows, c.rows), c.text);
}

TEST(PaneText, ARowOfDashesThatIsNotASeparatorIsKept) {
    std::deque<PaneEntry> rows{{SeparatorText(), RgbColour(0, 0, 0)}};
    EXPECT_EQ(PaneText(rows), SeparatorText() + "\r\n");
}

TEST(PaneText, SuggestedFileNameCarriesDateAndTime) {
    EXPECT_EQ(SuggestedPaneFileName({2026, 3, 4, 5, 6, 7}), "Pelorin-20260304-050607.txt");
    EXPECT_EQ(SuggestedPaneFileName({2026, 12, 31, 23, 59, 59}), "Pelorin-20261231-235959.txt");
}

}  // namespace
}  // namespace pelorin
