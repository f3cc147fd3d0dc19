// What pelorin-admin prints: JSON lines that parse back, colours on a terminal, and the
// password prompt without echo.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cctype>
#include <set>

#include "cli/cli_fixture.h"
#include "cli/json_line.h"
#include "support/script_server.h"

namespace pelorin::testing {
namespace {

using ::testing::HasSubstr;
using ::testing::MatchesRegex;
using ::testing::Not;

// Answers prompts in order: each is looked for after the previous one.
class TerminalScript {
public:
    // Keeps a reference to the child, so the script must not outlive it. cursor marks where the
    // last matched text ended.
    explicit TerminalScript(LiveChild& child) : child(child) {}

    // Waits for the text, then types the answer and Enter (nothing for an empty answer).
    bool Answer(const std::string& text, const std::string& answer) {
        bool found = child.ReadUntil(
            [&](const std::string& out) { return out.find(text, cursor) != std::string::npos; });
        if (!found) {
            ADD_FAILURE() << "no \"" << text << "\" in:\n" << child.Out();
            return false;
        }
        // Moving past the matched text makes a prompt that comes again, such as "Account password:
        // " after a mismatch, match its next appearance rather than the old one.
        cursor = child.Out().find(text, cursor) + text.size();
        // An empty answer only waits for the text; it is used for messages that need no reply.
        if (!answer.empty()) child.Type(answer + "\n");
        return true;
    }

private:
    LiveChild& child;
    std::size_t cursor = 0;
};

class OutputTest : public CliServerTest {
protected:
    // Builds the arguments in this order: the connection options, then both password files so that
    // no prompt appears, then the caller's arguments.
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
    // The account is added first, so that the listing below echoes it back from the server.
    ASSERT_EQ(AdminRaw(WithPasswords({"add", account})).exitCode, 0);

    ASSERT_EQ(AdminRaw(WithPasswords({"add", "bea"})).exitCode, 0);
    ChildResult run = AdminRaw(WithPasswords({"--json", "list"}));
    ASSERT_EQ(run.exitCode, 0);

    // The schema: time, kind, text in every object; a code in each reply that has one; the
    // closing result with the command, its exit code and, for list, the accounts.
    const std::set<std::string> kinds = {"sent", "reply", "local", "error", "warning", "result"};
    std::vector<std::string> texts;
    std::vector<std::string> lines = Lines(run.out);
    for (const std::string& line : lines) {
        auto object = ParseFlatJsonObject(line);
        ASSERT_TRUE(object) << line;
        // The time must be UTC with milliseconds, in the ISO form that the regex spells out.
        EXPECT_THAT(
            (*object)["time"],
            MatchesRegex(
                R"(20[0-9]{2}-[01][0-9]-[0-3][0-9]T[0-2][0-9]:[0-5][0-9]:[0-6][0-9]\.[0-9]{3}Z)"));
        const std::string kind = (*object)["kind"];
        EXPECT_TRUE(kinds.count(kind)) << line;
        EXPECT_TRUE(object->count("text")) << line;
        // A reply whose text starts with a digit also carries code, equal to its first three
        // characters. Every other object except the result has exactly time, kind and text.
        if (kind == "reply" && std::isdigit(static_cast<unsigned char>((*object)["text"][0]))) {
            EXPECT_EQ((*object)["code"], (*object)["text"].substr(0, 3)) << line;
        } else if (kind != "result") {
            EXPECT_EQ(object->size(), 3u) << line;
        }
        // Collects each kind with its decoded text, so the checks below read like the lines the
        // pane would show.
        texts.push_back(kind + " " + (*object)["text"]);
    }
    EXPECT_THAT(texts, ::testing::Contains("reply 250-" + account));
    EXPECT_THAT(texts, ::testing::Contains("sent ADMN"));
    // The password is sent masked as eight asterisks, not as it was typed.
    EXPECT_THAT(texts, ::testing::Contains("sent ********"));
    EXPECT_THAT(texts, ::testing::Contains("local 完成！"));
    EXPECT_THAT(texts, ::testing::Contains("local 中斷與 SMTP 伺服器連線"));
    auto result = ParseFlatJsonObject(lines.back());
    ASSERT_TRUE(result);
    EXPECT_EQ((*result)["kind"], "result");
    EXPECT_EQ((*result)["command"], "list");
    EXPECT_EQ((*result)["exit"], "0");
    EXPECT_EQ((*result)["code"], "221");
    // accounts uses the parser's array form, the elements joined by LF inside brackets. The quote,
    // backslash and percent sign come through decoding intact.
    EXPECT_EQ((*result)["accounts"], "[" + account + "\nbea]");

    // With a wrong admin password, the last three lines are the pane's error, the reason and the
    // result; the result's text repeats the reason.
    ChildResult refused =
        AdminRaw({"--server", server.Host(), "--port", std::to_string(server.Port()),
                  "--password-env", "PW", "--json", "login"},
                 {{"PW", "wrong"}});
    lines = Lines(refused.out);
    ASSERT_GE(lines.size(), 3u);
    auto paneError = ParseFlatJsonObject(lines[lines.size() - 3]);
    auto reason = ParseFlatJsonObject(lines[lines.size() - 2]);
    result = ParseFlatJsonObject(lines.back());
    ASSERT_TRUE(paneError && reason && result);
    EXPECT_EQ((*paneError)["kind"], "error");
    EXPECT_EQ((*paneError)["text"], "無效的回應(帳號錯誤),期望的回應為334");
    EXPECT_EQ((*reason)["kind"], "error");
    EXPECT_THAT((*reason)["text"], ::testing::StartsWith("the server replied: 5"));
    EXPECT_EQ((*result)["exit"], "1");
    EXPECT_EQ((*result)["text"], (*reason)["text"]);
    // A failed list carries no accounts key.
    EXPECT_EQ(result->count("accounts"), 0u);

    // A refused command line is JSON too.
    ChildResult usage = AdminRaw({"--json", "--bogus", "list"});
    EXPECT_EQ(usage.exitCode, 64);
    // The trailing LF is cut off because the parser accepts nothing after the closing brace.
    auto usageError = ParseFlatJsonObject(usage.out.substr(0, usage.out.size() - 1));
    ASSERT_TRUE(usageError) << usage.out;
    EXPECT_EQ((*usageError)["kind"], "result");
    EXPECT_EQ((*usageError)["usage"], "true");
    EXPECT_EQ((*usageError)["exit"], "64");
    EXPECT_EQ((*usageError)["text"], "unknown option --bogus");
    // probe reports a bad -w value as UNKNOWN with exit 3 rather than 64. The --json that comes
    // after the command is still honoured.
    ChildResult probeUsage = AdminRaw({"-H", "h", "-w", "x", "probe", "--json"});
    EXPECT_EQ(probeUsage.exitCode, 3);
    auto unknown = ParseFlatJsonObject(probeUsage.out.substr(0, probeUsage.out.size() - 1));
    ASSERT_TRUE(unknown) << probeUsage.out;
    EXPECT_EQ((*unknown)["state"], "UNKNOWN");
    EXPECT_EQ((*unknown)["exit"], "3");
}

// With --json a command line that cannot be used is one result object on standard output,
// whether the parser refused it or the values it names turned out unusable afterwards; nothing
// is connected and nothing goes to standard error.
TEST_F(OutputTest, EveryUsageErrorIsOneJsonResultWithJson) {
    struct Case {
        std::vector<std::string> arguments;
        EnvironmentChanges environment;
        std::string reason;
    };
    // The expected reason says these contents fall outside code page 950.
    const std::string notBig5 = files.WriteFile("not-big5", "\xE2\x82\xAC\xF0\x9F\x98\x80");
    // The length 4 is given explicitly so that the NUL and the x after it stay in the string.
    const std::string withNul = files.WriteFile("with-nul", std::string("pw\0x", 4));
    // Each case names a substring that its message must contain. The "no terminal" cases are runs
    // that would need a password prompt while there is no terminal.
    for (const Case& c : std::vector<Case>{
             {{"--json", "list"}, {}, "no terminal"},
             {{"list", "--json", "--password-env", "PELORIN_TEST_UNSET"}, {}, "is not set"},
             {{"--json", "--password-file", notBig5, "login"}, {}, "code page 950"},
             {{"--json", "--password-file", AdminPasswordFile(), "--account-password-file",
               AccountPasswordFile(), "add", "emoji\xF0\x9F\x98\x80"},
              {},
              "code page 950"},
             {{"--json", "--password-file", withNul, "login"}, {}, "NUL"},
             {{"--json", "--password-file", AdminPasswordFile(), "passwd"}, {}, "no terminal"},
             {{"--json", "--port", "0", "list"}, {}, "--port"},
             {{"--format", "names", "--json", "list"}, {}, "--format names and --json"},
             {{"--format", "json", "login"}, {}, "applies to list only"},
         }) {
        std::vector<std::string> arguments = Connection();
        arguments.insert(arguments.end(), c.arguments.begin(), c.arguments.end());
        ChildResult run = AdminRaw(arguments, c.environment);
        const std::string context = ::testing::PrintToString(c.arguments) + "\n" + run.out;
        EXPECT_EQ(run.exitCode, 64) << context;
        // Standard error must stay empty, even for problems found after the parser accepted the
        // line.
        EXPECT_EQ(run.err, "") << context;
        std::vector<std::string> lines = Lines(run.out);
        // Exactly one line must come out, and it is the result object.
        ASSERT_EQ(lines.size(), 1u) << context;
        auto object = ParseFlatJsonObject(lines[0]);
        ASSERT_TRUE(object) << context;
        EXPECT_EQ((*object)["kind"], "result") << context;
        EXPECT_EQ((*object)["usage"], "true") << context;
        EXPECT_EQ((*object)["exit"], "64") << context;
        EXPECT_THAT((*object)["text"], HasSubstr(c.reason)) << context;
    }
}

TEST_F(OutputTest, ColoursFollowTheKindOnATerminalOnly) {
    std::vector<std::string> login = WithPasswords({"login"});
    // Received lines in the pane's blue, sent lines in its grey.
    std::string trueColour = OnTerminal(login, {{"COLORTERM", "truecolor"}});
    // COLORTERM=truecolor selects 24-bit colour sequences. Each one comes right before a line's
    // bracketed prefix, and 0m resets the colour.
    EXPECT_THAT(trueColour, HasSubstr("\x1b[38;2;0;0;255m["));
    EXPECT_THAT(trueColour, HasSubstr("\x1b[38;2;128;128;128m["));
    EXPECT_THAT(trueColour, HasSubstr("\x1b[0m"));
    // Without COLORTERM the same colours come from the 256-colour palette.
    std::string palette = OnTerminal(login);
    EXPECT_THAT(palette, HasSubstr("\x1b[38;5;21m["));
    EXPECT_THAT(palette, HasSubstr("\x1b[38;5;244m["));

    // NO_COLOR turns colour off even on a terminal, and a pipe (AdminRaw) gets none either.
    EXPECT_THAT(OnTerminal(login, {{"NO_COLOR", "1"}}), Not(HasSubstr("\x1b[")));
    EXPECT_THAT(AdminRaw(login).out, Not(HasSubstr("\x1b[")));
}

TEST_F(OutputTest, ThePromptReadsPasswordsWithoutEcho) {
    std::vector<std::string> arguments = Connection();
    arguments.insert(arguments.end(), {"add", "erin"});
    LiveChild child(LiveChild::Wiring::kTerminal, ADMIN_PATH, arguments, CleanEnvironment());
    TerminalScript script(child);
    // No password file is given, so the admin password is asked for first.
    ASSERT_TRUE(script.Answer("Admin password: ", kAdminPassword));
    // A new password is typed twice; a mismatch asks again.
    ASSERT_TRUE(script.Answer("Account password: ", kAccountPassword));
    ASSERT_TRUE(script.Answer("Retype account password: ", "something else"));
    // Waits for the mismatch message without typing anything.
    ASSERT_TRUE(script.Answer("do not match", ""));
    ASSERT_TRUE(script.Answer("Account password: ", kAccountPassword));
    ASSERT_TRUE(script.Answer("Retype account password: ", kAccountPassword));
    EXPECT_EQ(child.Wait(), 0) << child.Out();
    transcript += child.Out();
    EXPECT_THAT(child.Out(), HasSubstr("250 Account erin added"));
    // The mistyped answer never shows up in the terminal, so the input was not echoed.
    EXPECT_THAT(child.Out(), Not(HasSubstr("something else")));
}

TEST_F(OutputTest, PromptsFollowTheLanguage) {
    std::vector<std::string> arguments = Connection();
    arguments.insert(arguments.end(), {"--password-file", AdminPasswordFile(), "add", "fay"});
    LiveChild child(LiveChild::Wiring::kTerminal, ADMIN_PATH, arguments,
                    CleanEnvironment({{"LANG", "zh_TW.UTF-8"}}));
    TerminalScript script(child);
    ASSERT_TRUE(script.Answer("帳號密碼：", kAccountPassword));
    ASSERT_TRUE(script.Answer("再輸入一次帳號密碼：", "other"));
    ASSERT_TRUE(script.Answer("兩次輸入的帳號密碼不相同，請再試一次。", ""));
    ASSERT_TRUE(script.Answer("帳號密碼：", kAccountPassword));
    ASSERT_TRUE(script.Answer("再輸入一次帳號密碼：", kAccountPassword));
    EXPECT_EQ(child.Wait(), 0) << child.Out();
    transcript += child.Out();
}

TEST_F(OutputTest, ThreeMismatchesEndWithAUsageError) {
    std::vector<std::string> arguments = Connection();
    arguments.insert(arguments.end(), {"--password-file", AdminPasswordFile(), "passwd"});
    LiveChild child(LiveChild::Wiring::kTerminal, ADMIN_PATH, arguments, CleanEnvironment());
    TerminalScript script(child);
    // Three rounds, each with a different pair; no fourth prompt is answered.
    for (int attempt = 0; attempt < 3; ++attempt) {
        ASSERT_TRUE(script.Answer("New admin password: ", "first-" + std::to_string(attempt)));
        ASSERT_TRUE(
            script.Answer("Retype new admin password: ", "second-" + std::to_string(attempt)));
    }
    // Giving up ends as a usage error, exit 64. The absence of a 220 greeting in the output shows
    // that no connection was made.
    EXPECT_EQ(child.Wait(), 64) << child.Out();
    EXPECT_THAT(child.Out(), HasSubstr("did not match"));
    EXPECT_THAT(child.Out(), Not(HasSubstr("220 ")));
}

TEST_F(OutputTest, CtrlCAtThePromptEndsWithExit130) {
    std::vector<std::string> arguments = Connection();
    arguments.push_back("login");
    LiveChild child(LiveChild::Wiring::kTerminal, ADMIN_PATH, arguments, CleanEnvironment());
    ASSERT_TRUE(TerminalScript(child).Answer("Admin password: ", ""));
    // Byte 0x03 on the terminal is Ctrl-C. The exit code 130 follows the shell convention of 128
    // plus SIGINT's number 2, and the missing greeting shows the run ended before connecting.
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
        // --json goes in front of all the other options.
        if (json) arguments.insert(arguments.begin(), "--json");
        ChildResult run = RunToEnd(ADMIN_PATH, arguments, CleanEnvironment({{"PW", "x"}}));
        SCOPED_TRACE(run.out + run.err);
        // The 421 reply ends the run with exit 1.
        EXPECT_EQ(run.exitCode, 1);
        // Every byte of both streams must be printable or LF, so no ESC, BEL or CR reaches the
        // terminal or the JSON.
        for (const char c : run.out + run.err) {
            const auto byte = static_cast<unsigned char>(c);
            EXPECT_TRUE(byte >= 0x20 || c == '\n') << "raw control byte " << int(byte);
        }
        // ESC and BEL are shown as \x1B and \x07 escapes, and in JSON their backslash is escaped
        // once more.
        EXPECT_THAT(run.out,
                    HasSubstr(json ? "421 \\\\x1B]0;owned\\\\x07" : "421 \\x1B]0;owned\\x07"));
    }
}

}  // namespace
}  // namespace pelorin::testing
