// Which lines of a run's record name an account of a list reply, and the form each is kept and
// shown in: the one reading that the console's account list and pelorin-admin share.

#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "protocol/listed_accounts.h"

namespace pelorin::testing {
namespace {

using Kind = SessionLine::Kind;

SessionLine Line(Kind kind, std::string text, DialogueStage stage = DialogueStage::kCommandDone) {
    SessionLine line;
    line.kind = kind;
    line.code = LeadingReplyCode(text);
    line.text = std::move(text);
    line.stage = stage;
    return line;
}

TEST(ListedAccountsTest, OnlyContinuationLinesOfTheCommandsReplyNameAccounts) {
    struct Case {
        SessionLine line;
        std::optional<std::string> kept;
        std::string shown;  // for a kept account
    };
    const Case cases[] = {
        {Line(Kind::kReceived, "250-alice"), "alice", "alice"},
        {Line(Kind::kReceived, "250-陳小明"), "陳小明", "陳小明"},
        // "%" is kept doubled, as the pane keeps it, and shown single.
        {Line(Kind::kReceived, "250-50%off"), "50%%off", "50%off"},
        // A CR inside the line is kept and shown visible, never as a line break.
        {Line(Kind::kReceived, "250-a\rb"), "a\rb", "a\\x0Db"},
        // Blanks around the name are the pane's to trim, as it shows the line.
        {Line(Kind::kReceived, "250-bob  "), "bob", "bob"},
        {Line(Kind::kReceived, "250-"), "", ""},
        // The last line is the server's closing words.
        {Line(Kind::kReceived, "250 3 accounts"), std::nullopt, ""},
        // Another stage's reply, a line sent, an error of this side's own.
        {Line(Kind::kReceived, "220-welcome", DialogueStage::kGreeting), std::nullopt, ""},
        {Line(Kind::kSent, "250-alice"), std::nullopt, ""},
        {Line(Kind::kError, "250-alice"), std::nullopt, ""},
        {Line(Kind::kReceived, "25"), std::nullopt, ""},
    };
    for (const Case& c : cases) {
        const std::optional<std::string> kept = ListedAccount(c.line);
        EXPECT_EQ(kept, c.kept) << c.line.text;
        if (kept) {
            EXPECT_EQ(ListedAccountName(*kept), c.shown) << c.line.text;
        }
    }
}

}  // namespace
}  // namespace pelorin::testing
