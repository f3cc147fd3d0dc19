// What pelorin-admin prints: JSON lines that parse back, colours on a terminal, and the
// password prompt without echo.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <set>

#include "cli/cli_fixture.h"
#include "cli/json_line.h"
#include "support/script_server.h"

namespace pelorin::cli_test {
namespace {

using ::testing::HasSubstr;
using ::testing::MatchesRegex;
using ::testing::Not;

// Answers prompts in order: each is looked for after the previous one.
class TerminalScript {
public:
    explicit TerminalScript(LiveChild& child) : child(child) {}

    // Waits for the text, then types the answer and Enter (nothing for an empty answer).
    bool Answer(const std::string& text, const std::string& answer) {
        bool found = child.ReadUntil(
            [&](const std::string& out) { return out.find(text, cursor) != std::string::npos; });
        if (!found) {
            ADD_FAILURE() << "no \"" << text << "\" in:\n" << child.Out();
            return false;
        }
        cursor = child.Out().find(text, cursor) + text.size();
        if (!answer.empty()) child.Type(answer + "\n");
        return true;
    }

private:
    LiveChild& child;
    std::size_t cursor = 0;
};

class OutputTest : public CliServerTest {
protected:
    std::vector<std::string> WithPasswords(std::vector<std::string> arguments) {
        std::vector<std::string> all = Connection();
        all.insert(all.end(), {"--password-file", AdminPasswordFile(), "--account-password-file",
                               AccountPasswordFile()});
        all.insert(all.end(), arguments.begin(), arguments.end());
        return all;
    }

    // Runs on a pseudo-terminal and keeps what the terminal showed for the secret check.
    std::string OnTerminal(const std::vector<std::string>& arguments,
                           const EnvironmentChanges& environment = {}) {
        LiveChild child(LiveChild::Wiring::kTerminal, ADMIN_PATH, arguments,
                        CleanEnvironment(environment));
        EXPECT_EQ(child.Wait(), 0) << child.Out();
        transcript += child.Out();
        return child.Out();
    }
};

TEST_F(OutputTest, JsonLinesParseBackWithTheTextsThePaneWouldShow) {
    // Quotes, a backslash and a percent sign in a name the server echoes back.
    const std::string account = "a%b\"c\\d";
    ASSERT_EQ(AdminRaw(WithPasswords({"add", account})).exitCode, 0);
    ChildResult run = AdminRaw(WithPasswords({"--json", "list"}));
    ASSERT_EQ(run.exitCode, 0);

    const std::set<std::string> kinds = {"Reply", "Error", "AltReply", "Warning", "Plain"};
    std::vector<std::string> texts;
    for (const std::string& line : Lines(run.out)) {
        auto object = ParseFlatJsonObject(line);
        ASSERT_TRUE(object) << line;
        ASSERT_EQ(object->size(), 3u) << line;
        EXPECT_THAT(
            (*object)["time"],
            MatchesRegex(
                R"(20[0-9]{2}-[01][0-9]-[0-3][0-9]T[0-2][0-9]:[0-5][0-9]:[0-6][0-9]\.[0-9]{3}Z)"));
        EXPECT_TRUE(kinds.count((*object)["kind"])) << line;
        texts.push_back((*object)["kind"] + " " + (*object)["text"]);
    }
    EXPECT_THAT(texts, ::testing::Contains("Reply 250-" + account));
    EXPECT_THAT(texts, ::testing::Contains("Plain ********"));
    EXPECT_THAT(texts, ::testing::Contains("Plain 完成！"));
    EXPECT_THAT(texts, ::testing::Contains("Reply 中斷與 SMTP 伺服器連線"));

    ChildResult refused =
        AdminRaw({"--server", server.Host(), "--port", std::to_string(server.Port()),
                  "--password-env", "PW", "--json", "login"},
                 {{"PW", "wrong"}});
    auto last = ParseFlatJsonObject(Lines(refused.out).back());
    ASSERT_TRUE(last);
    EXPECT_EQ((*last)["kind"], "Error");
    EXPECT_EQ((*last)["text"], "無效的回應(帳號錯誤),期望的回應為334");
}

TEST_F(OutputTest, ColoursFollowTheKindOnATerminalOnly) {
    std::vector<std::string> login = WithPasswords({"login"});
    // Received lines in the pane's blue, sent lines in its grey.
    std::string trueColour = OnTerminal(login, {{"COLORTERM", "truecolor"}});
    EXPECT_THAT(trueColour, HasSubstr("\x1b[38;2;0;0;255m["));
    EXPECT_THAT(trueColour, HasSubstr("\x1b[38;2;128;128;128m["));
    EXPECT_THAT(trueColour, HasSubstr("\x1b[0m"));
    std::string palette = OnTerminal(login);
    EXPECT_THAT(palette, HasSubstr("\x1b[38;5;21m["));
    EXPECT_THAT(palette, HasSubstr("\x1b[38;5;244m["));

    EXPECT_THAT(OnTerminal(login, {{"NO_COLOR", "1"}}), Not(HasSubstr("\x1b[")));
    EXPECT_THAT(AdminRaw(login).out, Not(HasSubstr("\x1b[")));
}

TEST_F(OutputTest, ThePromptReadsPasswordsWithoutEcho) {
    std::vector<std::string> arguments = Connection();
    arguments.insert(arguments.end(), {"add", "erin"});
    LiveChild child(LiveChild::Wiring::kTerminal, ADMIN_PATH, arguments, CleanEnvironment());
    TerminalScript script(child);
    ASSERT_TRUE(script.Answer("Admin password: ", kAdminPassword));
    // A new password is typed twice; a mismatch asks again.
    ASSERT_TRUE(script.Answer("Account password: ", kAccountPassword));
    ASSERT_TRUE(script.Answer("Retype account password: ", "something else"));
    ASSERT_TRUE(script.Answer("do not match", ""));
    ASSERT_TRUE(script.Answer("Account password: ", kAccountPassword));
    ASSERT_TRUE(script.Answer("Retype account password: ", kAccountPassword));
    EXPECT_EQ(child.Wait(), 0) << child.Out();
    transcript += child.Out();
    EXPECT_THAT(child.Out(), HasSubstr("250 Account erin added"));
    EXPECT_THAT(child.Out(), Not(HasSubstr("something else")));
}

TEST_F(OutputTest, ThreeMismatchesEndWithAUsageError) {
    std::vector<std::string> arguments = Connection();
    arguments.insert(arguments.end(), {"--password-file", AdminPasswordFile(), "passwd"});
    LiveChild child(LiveChild::Wiring::kTerminal, ADMIN_PATH, arguments, CleanEnvironment());
    TerminalScript script(child);
    for (int attempt = 0; attempt < 3; ++attempt) {
        ASSERT_TRUE(script.Answer("New admin password: ", "first-" + std::to_string(attempt)));
        ASSERT_TRUE(
            script.Answer("Retype new admin password: ", "second-" + std::to_string(attempt)));
    }
    EXPECT_EQ(child.Wait(), 64) << child.Out();
    EXPECT_THAT(child.Out(), HasSubstr("did not match"));
    EXPECT_THAT(child.Out(), Not(HasSubstr("220 ")));
}

TEST_F(OutputTest, CtrlCAtThePromptEndsWithExit130) {
    std::vector<std::string> arguments = Connection();
    arguments.push_back("login");
    LiveChild child(LiveChild::Wiring::kTerminal, ADMIN_PATH, arguments, CleanEnvironment());
    ASSERT_TRUE(TerminalScript(child).Answer("Admin password: ", ""));
    child.Type("\x03");
    EXPECT_EQ(child.Wait(), 130) << child.Out();
    EXPECT_THAT(child.Out(), Not(HasSubstr("220 ")));
}

TEST(ServerText, ControlCharactersReachNeitherTheTerminalNorJsonRaw) {
    // OSC 0 (window title), OSC 52 (clipboard) and a line erased to fake "完成！" (in Big5).
    const std::string hostile =
        "421 \x1b]0;owned\x07\x1b]52;c;aGk=\x07\x1b[2K\x0d\xa7\xb9\xa6\xa8\xa1\x49";
    for (const bool json : {false, true}) {
        testing::ScriptServer server;
        server.SendLine(hostile).ForEveryClient().Start();
        std::vector<std::string> arguments = {
            "--server",  "127.0.0.1", "--port",         std::to_string(server.Port()),
            "--timeout", "1",         "--password-env", "PW",
            "list"};
        if (json) arguments.insert(arguments.begin(), "--json");
        ChildResult run = RunToEnd(ADMIN_PATH, arguments, CleanEnvironment({{"PW", "x"}}));
        SCOPED_TRACE(run.out);
        EXPECT_EQ(run.exitCode, 1);
        for (const char c : run.out) {
            const auto byte = static_cast<unsigned char>(c);
            EXPECT_TRUE(byte >= 0x20 || c == '\n') << "raw control byte " << int(byte);
        }
        EXPECT_THAT(run.out,
                    HasSubstr(json ? "421 \\\\x1B]0;owned\\\\x07" : "421 \\x1B]0;owned\\x07"));
    }
}

}  // namespace
}  // namespace pelorin::cli_test
