// Every command against the real reference server: success, refusal and their exit codes.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <tuple>

#include "cli/cli_fixture.h"
#include "support/script_server.h"

namespace pelorin::testing {
namespace {

using ::testing::AllOf;
using ::testing::EndsWith;
using ::testing::HasSubstr;
using ::testing::Not;

// The error line printed when the server refuses the admin password; tests look for it as a
// substring of standard error.
constexpr const char* kWrongPasswordError = "無效的回應(帳號錯誤),期望的回應為334";

struct Step {
    std::vector<std::string> arguments;
    int exitCode;
    // Text that the output must hold, and text it must not hold (empty: no check).
    std::string shown;
    std::string absent;
};

class CommandsTest : public CliServerTest {
protected:
    // Puts --password-file with a fresh file in front of the caller's arguments; any password
    // other than the server's own gives a refused login.
    std::vector<std::string> WithAdmin(std::vector<std::string> arguments,
                                       const std::string& password = kAdminPassword) {
        arguments.insert(arguments.begin(), {"--password-file", AdminPasswordFile(password)});
        return arguments;
    }
    // Adds the account password file, and WithAdmin then puts the admin one in front of it.
    std::vector<std::string> WithAccount(std::vector<std::string> arguments) {
        arguments.insert(arguments.begin(), {"--account-password-file", AccountPasswordFile()});
        return WithAdmin(arguments);
    }

    // Steps run in order against one server, so later steps see the accounts earlier ones made;
    // EXPECT failures are reported but the remaining steps still run. shown and absent are matched
    // against standard output only.
    void RunSteps(const std::vector<Step>& steps) {
        for (const Step& step : steps) {
            ChildResult run = Admin(step.arguments);
            std::string context =
                ::testing::PrintToString(step.arguments) + "\n" + run.out + run.err;
            EXPECT_EQ(run.exitCode, step.exitCode) << context;
            if (!step.shown.empty()) {
                EXPECT_THAT(run.out, HasSubstr(step.shown)) << context;
            }
            if (!step.absent.empty()) {
                EXPECT_THAT(run.out, Not(HasSubstr(step.absent))) << context;
            }
        }
    }
};

// Each step relies on the ones before: alice must exist to be edited and deleted, and the list
// after delete must show 0 accounts and no alice. restart comes last, and the list after it must
// still get a full conversation.
TEST_F(CommandsTest, EveryCommandCompletesWithExitZeroAndShowsTheServersClose) {
    // send-log with a bare name expects the server to complete it with its own host, so ops
    // becomes ops@<host>.
    std::string recipient = "ops@" + server.Host();
    RunSteps({
        {WithAdmin({"login"}), 0, "250 Admin password accepted", ""},
        {WithAccount({"add", "alice"}), 0, "250 Account alice added", ""},
        {WithAccount({"edit", "alice"}), 0, "250 Password of account alice changed", ""},
        {WithAdmin({"list"}), 0, "250-alice", ""},
        {WithAdmin({"send-log", "ops"}), 0, "250 Log mailed to " + recipient, ""},
        {WithAdmin({"send-log", "audit@example.org"}), 0, "250 Log mailed to audit@example.org",
         ""},
        {WithAdmin({"delete", "alice"}), 0, "250 Account alice deleted", ""},
        {WithAdmin({"list"}), 0, "250 0 accounts", "alice"},
        {WithAdmin({"restart"}), 0, "250 Restarting", ""},
    });
    // The whole conversation as the pane shows it, ending with the server's close.
    ChildResult run = Admin(WithAdmin({"list"}));
    std::vector<std::string> lines = Lines(run.out);
    ASSERT_GE(lines.size(), 4u);
    // The first line is the server's 220 greeting behind an [hh:mm:ss] stamp; the seconds pattern
    // also admits 60.
    EXPECT_THAT(lines[0],
                AllOf(::testing::MatchesRegex(R"(\[[0-2][0-9]:[0-5][0-9]:[0-6][0-9]\] 220 .*)")));
    // The last three lines are the program's closing messages, each behind its stamp; only their
    // endings are compared.
    EXPECT_THAT(lines[lines.size() - 3], EndsWith("] 完成！"));
    EXPECT_THAT(lines[lines.size() - 2], EndsWith("] 中斷與 SMTP 伺服器連線"));
    EXPECT_THAT(lines[lines.size() - 1], EndsWith("] 中斷連線！"));
    EXPECT_EQ(run.err, "");
}

TEST_F(CommandsTest, SendLogCompletesARecipientWithoutAtWithTheServer) {
    ASSERT_EQ(Admin(WithAdmin({"send-log", "postmaster"})).exitCode, 0);
    std::string message;
    // Reads every file in the server's outbox, in the directory's order, into one text; only the
    // To header of the mailed log is checked.
    for (const auto& entry : std::filesystem::directory_iterator(server.Outbox())) {
        std::ifstream in(entry.path(), std::ios::binary);
        std::ostringstream text;
        text << in.rdbuf();
        message += text.str();
    }
    EXPECT_THAT(message, HasSubstr("To: <postmaster@" + server.Host() + ">"));
}

TEST_F(CommandsTest, PasswdChangesTheAdminPasswordForLaterCommands) {
    // Both files are written before the run. After passwd, the new password logs in, and the old
    // one gets exit 1 and the wrong-password error.
    ChildResult change = Admin({"--password-file", AdminPasswordFile(), "--new-password-file",
                                AdminPasswordFile(kNewAdminPassword), "passwd"});
    ASSERT_EQ(change.exitCode, 0) << change.out;
    EXPECT_EQ(Admin(WithAdmin({"login"}, kNewAdminPassword)).exitCode, 0);
    ChildResult old = Admin(WithAdmin({"login"}, kAdminPassword));
    EXPECT_EQ(old.exitCode, 1);
    EXPECT_THAT(old.err, HasSubstr(kWrongPasswordError));
}

TEST_F(CommandsTest, AWrongAdminPasswordIsRefusedWithExitOneForEveryCommand) {
    const std::string wrong = "not-the-password";
    for (std::vector<std::string> command :
         std::vector<std::vector<std::string>>{{"login"},
                                               {"passwd"},
                                               {"add", "bob"},
                                               {"edit", "bob"},
                                               {"delete", "bob"},
                                               {"list"},
                                               {"send-log", "ops"},
                                               {"restart"}}) {
        // Every command gets all three password files, so none stops for a missing source before
        // the wrong admin password reaches the server; each command gets a fresh set of files.
        std::vector<std::string> arguments = {
            "--password-file",         AdminPasswordFile(wrong),
            "--new-password-file",     AdminPasswordFile(kNewAdminPassword),
            "--account-password-file", AccountPasswordFile()};
        arguments.insert(arguments.end(), command.begin(), command.end());
        ChildResult run = Admin(arguments);
        EXPECT_EQ(run.exitCode, 1) << command[0] << "\n" << run.out;
        EXPECT_THAT(run.err, HasSubstr(kWrongPasswordError)) << command[0];
        EXPECT_THAT(run.out, Not(HasSubstr("完成！"))) << command[0];
    }
}

TEST_F(CommandsTest, ACommandTheServerRefusesEndsWithExitOne) {
    // The first add of carol must succeed so that the second is refused as a duplicate; each
    // refusal gives exit 1, a 550 reply and no completion line.
    RunSteps({
        {WithAdmin({"delete", "nobody"}), 1, "550", "完成！"},
        {WithAccount({"add", "carol"}), 0, "", ""},
        {WithAccount({"add", "carol"}), 1, "550", "完成！"},
        {WithAccount({"edit", "nobody"}), 1, "550", "完成！"},
    });
}

TEST_F(CommandsTest, PasswordSourcesFollowTheFileAndVariableRules) {
    // One trailing newline is not part of the password; LF or CR LF alike.
    EXPECT_EQ(Admin({"--password-file", files.WriteFile("crlf", kAdminPassword + "\r\n"), "login"})
                  .exitCode,
              0);
    // A file with no newline at all is also accepted.
    EXPECT_EQ(Admin({"--password-file", files.WriteFile("bare", kAdminPassword), "login"}).exitCode,
              0);
    // A second newline is: the server sees another password.
    EXPECT_EQ(Admin({"--password-file", files.WriteFile("two", kAdminPassword + "\n\n"), "login"})
                  .exitCode,
              1);
    // --password-env names a variable; the value reaches only the child, through its environment
    // change.
    EXPECT_EQ(
        Admin({"--password-env", "PELORIN_TEST_PW", "login"}, {{"PELORIN_TEST_PW", kAdminPassword}})
            .exitCode,
        0);

    struct Refusal {
        std::vector<std::string> arguments;
        std::string message;
    };
    // Each case is refused before any connection: exit 64, the reason on standard error and
    // nothing on standard output. The missing file is a path in the test folder that nothing
    // writes. RunToEnd gives the child stdin on /dev/null and no controlling terminal, so a
    // password that would have to be asked for cannot be; the add case has an admin password but
    // no account password.
    for (const Refusal& refusal : std::vector<Refusal>{
             {{"--password-file", (files.Path() / "missing").string(), "login"}, "cannot read"},
             {{"--password-file", files.WriteFile("empty", ""), "login"}, "is empty"},
             {{"--password-file", files.WriteFile("newline", "\n"), "login"}, "is empty"},
             {{"--password-env", "PELORIN_TEST_UNSET", "login"}, "is not set"},
             {{"--password-env", "A", "--password-file", AdminPasswordFile(), "login"},
              "already has a source"},
             // No source and no terminal to ask on.
             {{"login"}, "no terminal"},
             {{"--password-file", AdminPasswordFile(), "add", "dave"}, "no terminal"},
             {{"--password-file", files.WriteFile("big5", "\xE2\x82\xAC\xF0\x9F\x98\x80"), "login"},
              "code page 950"},
         }) {
        ChildResult run = Admin(refusal.arguments);
        EXPECT_EQ(run.exitCode, 64) << refusal.message;
        EXPECT_THAT(run.err, HasSubstr(refusal.message));
        EXPECT_EQ(run.out, "") << "nothing may be sent when the values are not usable";
    }
}

TEST_F(CommandsTest, AnAccountNameOutsideCodePage950IsRefusedBeforeConnecting) {
    // Refused before connecting, so standard output stays empty; a name in Chinese characters is
    // then added and listed back.
    ChildResult run = Admin(WithAccount({"add", "emoji\xF0\x9F\x98\x80"}));
    EXPECT_EQ(run.exitCode, 64);
    EXPECT_EQ(run.out, "");
    // Chinese account names travel fine.
    EXPECT_EQ(Admin(WithAccount({"add", "陳小明"})).exitCode, 0);
    EXPECT_THAT(Admin(WithAdmin({"list"})).out, HasSubstr("250-陳小明"));
}

TEST_F(CommandsTest, QuietPrintsOnlyErrorsAndWarnings) {
    // -q and --quiet are both used; a good run prints nothing on either stream.
    ChildResult good = Admin(WithAdmin({"-q", "login"}));
    EXPECT_EQ(good.exitCode, 0);
    EXPECT_EQ(good.out, "");
    EXPECT_EQ(good.err, "");

    ChildResult refused = Admin(WithAdmin({"--quiet", "login"}, "wrong"));
    EXPECT_EQ(refused.exitCode, 1);
    EXPECT_EQ(refused.out, "");
    // The pane's error line, then the reason with the server's own reply, on standard error.
    std::vector<std::string> lines = Lines(refused.err);
    ASSERT_EQ(lines.size(), 2u) << refused.out;
    EXPECT_THAT(lines[0], EndsWith(kWrongPasswordError));
    EXPECT_THAT(lines[1], ::testing::MatchesRegex(R"(\[[0-9:]{8}\] the server replied: 5[0-9]{2} .+)"));

    // A refused delete, unlike a wrong password, is a warning, yet it also gives exit 1 and
    // exactly two lines on standard error.
    ChildResult warned = Admin(WithAdmin({"-q", "delete", "nobody"}));
    EXPECT_EQ(warned.exitCode, 1);
    EXPECT_EQ(warned.out, "");
    lines = Lines(warned.err);
    ASSERT_EQ(lines.size(), 2u) << warned.err;
    EXPECT_THAT(lines[0], HasSubstr("無效的回應,期望的回應為250"));
    EXPECT_THAT(lines[1], HasSubstr("the server replied: 5"));
}

// Standard output carries the data, standard error the errors, warnings and reasons: each
// text is on its stream and not on the other; no text listed for a stream means it is empty.
TEST_F(CommandsTest, ErrorsAndWarningsGoToStandardErrorAndJsonStaysOnOneStream) {
    struct Case {
        std::vector<std::string> arguments;
        int exitCode;
        std::vector<std::string> onOut;
        std::vector<std::string> onErr;
    };
    // One wrong-password file serves every case that needs a refused login.
    const std::string wrong = AdminPasswordFile("wrong");
    // With --json even the error and the server's reason go to standard output, leaving standard
    // error empty. probe needs no password, and with -w 5 -c 1 it must exit 3 and report UNKNOWN.
    for (const Case& c : std::vector<Case>{
             {{"--password-file", wrong, "login"},
              1,
              {"] 220 ", "] ADMN"},
              {kWrongPasswordError, "] the server replied: 5"}},
             {{"-q", "--password-file", wrong, "list"}, 1, {}, {kWrongPasswordError, "replied"}},
             {WithAdmin({"delete", "nobody"}),
              1,
              {"] RFVTUg==", "] 550"},
              {"無效的回應,期望的回應為250", "] the server replied: 550"}},
             {WithAdmin({"list"}), 0, {"完成！"}, {}},
             {{"--json", "--password-file", wrong, "login"},
              1,
              {"\"kind\":\"error\"", "\"kind\":\"result\"", "the server replied: 5"},
              {}},
             {{"probe"}, 0, {"SMTP OK - "}, {}},
             {{"-w", "5", "-c", "1", "probe"}, 3, {"SMTP UNKNOWN - "}, {}},
         }) {
        ChildResult run = Admin(c.arguments);
        const std::string context =
            ::testing::PrintToString(c.arguments) + "\nstdout:\n" + run.out + "stderr:\n" + run.err;
        EXPECT_EQ(run.exitCode, c.exitCode) << context;
        // Each tuple holds the expected texts, the stream they belong on and the other stream; an
        // empty list requires its stream to be empty.
        for (const auto& [texts, here, there] :
             {std::tuple(c.onOut, run.out, run.err), std::tuple(c.onErr, run.err, run.out)}) {
            if (texts.empty()) {
                EXPECT_EQ(here, "") << context;
            }
            for (const std::string& text : texts) {
                EXPECT_THAT(here, HasSubstr(text)) << context;
                EXPECT_THAT(there, Not(HasSubstr(text))) << context;
            }
        }
    }
}

// list --format names and csv: the accounts alone on standard output, ready for other
// programs; a refused run leaves standard output empty and says why on standard error.
TEST_F(CommandsTest, ListFormatsGiveTheAccountsAloneOnStandardOutput) {
    // Before any add, names prints nothing and csv prints only its header, ending in CR LF.
    EXPECT_EQ(Admin(WithAdmin({"--format", "names", "list"})).out, "") << "no accounts yet";
    EXPECT_EQ(Admin(WithAdmin({"--format", "csv", "list"})).out, "account\r\n");
    // A comma, double quotes, Chinese characters and a percent sign test csv quoting and the order
    // of the listing.
    for (const std::string account : {"alice", "b,\"o\"b", "陳小明", "50%off"}) {
        ASSERT_EQ(Admin(WithAccount({"add", account})).exitCode, 0) << account;
    }
    // The server lists them in its own (byte) order.
    ChildResult names = Admin(WithAdmin({"--format", "names", "list"}));
    EXPECT_EQ(names.exitCode, 0) << names.err;
    // In byte order '5' comes before lowercase letters, and the name's non-ASCII bytes sort after
    // all ASCII.
    EXPECT_EQ(names.out, "50%off\nalice\nb,\"o\"b\n陳小明\n");
    EXPECT_EQ(names.err, "");
    ChildResult csv = Admin(WithAdmin({"--format=csv", "-q", "list"}));
    EXPECT_EQ(csv.exitCode, 0) << csv.err;
    // csv quotes the name with a comma and doubles its inner quotes, so b,"o"b becomes "b,""o""b";
    // -q does not remove the data.
    EXPECT_EQ(csv.out, "account\r\n50%off\r\nalice\r\n\"b,\"\"o\"\"b\"\r\n陳小明\r\n");
    EXPECT_EQ(csv.err, "");
    // json is --json itself.
    ChildResult json = Admin(WithAdmin({"--format", "json", "list"}));
    EXPECT_EQ(json.exitCode, 0);
    EXPECT_THAT(json.out,
                HasSubstr("\"accounts\":[\"50%off\",\"alice\",\"b,\\\"o\\\"b\",\"陳小明\"]"));
    // --format json and --json must give the same number of lines.
    EXPECT_EQ(Lines(json.out).size(), Lines(Admin(WithAdmin({"--json", "list"})).out).size());

    for (const char* format : {"names", "csv"}) {
        ChildResult refused = Admin(WithAdmin({"--format", format, "list"}, "wrong"));
        EXPECT_EQ(refused.exitCode, 1) << format;
        EXPECT_EQ(refused.out, "") << format;
        EXPECT_THAT(refused.err, HasSubstr(kWrongPasswordError)) << format;
        EXPECT_THAT(refused.err, HasSubstr("] the server replied: 5")) << format;
    }
}

TEST_F(CommandsTest, PelorinServerStandsInForTheServerOption) {
    // AdminRaw passes no --server, so the host comes only from PELORIN_SERVER, which
    // CleanEnvironment would otherwise remove.
    ChildResult run = AdminRaw({"--port", std::to_string(server.Port()), "probe"},
                               {{"PELORIN_SERVER", server.Host()}});
    EXPECT_EQ(run.exitCode, 0) << run.out;
    EXPECT_THAT(run.out, HasSubstr("SMTP OK"));
}

TEST(UnreachableServer, CommandsExitTwoAndProbeIsCritical) {
    // Runs without the fixture's server, against a loopback port reported unused, so the connect
    // is refused.
    std::string port = std::to_string(testing::UnusedLoopbackPort());
    std::vector<std::string> connection = {"--server", "127.0.0.1", "--port", port};
    auto run = [&](std::vector<std::string> arguments) {
        arguments.insert(arguments.begin(), connection.begin(), connection.end());
        return RunToEnd(ADMIN_PATH, arguments, CleanEnvironment({{"PW", "x"}}));
    };
    ChildResult command = run({"--password-env", "PW", "list"});
    EXPECT_EQ(command.exitCode, 2);
    EXPECT_THAT(command.err, HasSubstr("無法連線到遠端伺服器"));
    EXPECT_THAT(command.err, HasSubstr("] connection refused (127.0.0.1:" + port + ")\n"));

    ChildResult probe = run({"probe"});
    EXPECT_EQ(probe.exitCode, 2);
    // probe exits 2 like the command but prints its CRITICAL line on standard output.
    EXPECT_EQ(probe.out, "SMTP CRITICAL - connection refused (127.0.0.1:" + port + ")\n");
    // -q keeps the reason.
    ChildResult quiet = run({"-q", "--password-env", "PW", "--lang", "zh-TW", "list"});
    EXPECT_THAT(quiet.err, HasSubstr("] 連線被拒（127.0.0.1:" + port + "）\n"));
}

TEST(UnreachableServer, ANameThatDoesNotResolveAndAConnectThatHangsAreToldApart) {
    // RFC 6761: names under .invalid never resolve.
    ChildResult unnamed = RunToEnd(ADMIN_PATH, {"-H", "nothing.invalid", "probe"}, CleanEnvironment());
    EXPECT_EQ(unnamed.exitCode, 2);
    EXPECT_EQ(unnamed.out, "SMTP CRITICAL - name not found (nothing.invalid:25)\n");

    // A listener whose queue is full: the next connect is never answered.
    testing::NeverAcceptingListener listener;
    // Port 0 means the listener could not be set up, so the test stops there.
    ASSERT_NE(listener.Port(), 0);
    std::string port = std::to_string(listener.Port());
    // -t 0.5 bounds the connect wait, and the message repeats that value.
    ChildResult hung = RunToEnd(ADMIN_PATH, {"-H", "127.0.0.1", "-p", port, "-t", "0.5", "probe"},
                                CleanEnvironment());
    EXPECT_EQ(hung.exitCode, 2);
    EXPECT_EQ(hung.out, "SMTP CRITICAL - connect timed out after 0.5 s (127.0.0.1:" + port + ")\n");
}

}  // namespace
}  // namespace pelorin::testing
