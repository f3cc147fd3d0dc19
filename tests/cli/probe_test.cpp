// probe and watch: monitoring-plugin status lines, thresholds and exit codes.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <signal.h>

#include "cli/cli_fixture.h"
#include "support/script_server.h"

namespace pelorin::cli_test {
namespace {

using ::testing::HasSubstr;
using ::testing::MatchesRegex;
using ::testing::Not;
using ::testing::StartsWith;

class ProbeTest : public CliServerTest {};

TEST_F(ProbeTest, ThresholdsDecideTheStateAndTheExitCode) {
    struct Case {
        std::vector<std::string> thresholds;
        int exitCode;
        std::string state;
        std::string performanceTail;
    };
    // Any round trip takes longer than 0 s, and none on loopback takes 30 s.
    for (const Case& c : std::vector<Case>{
             {{}, 0, "OK", ";1.000;5.000;0"},
             {{"-w", "30", "-c", "60"}, 0, "OK", ";30.000;60.000;0"},
             {{"-w", "0"}, 1, "WARNING", ";0.000;5.000;0"},
             {{"--warning=0", "--critical=0"}, 2, "CRITICAL", ";0.000;0.000;0"},
             {{"-w", "0.5", "-c", "0"}, 2, "CRITICAL", ";0.500;0.000;0"},
         }) {
        std::vector<std::string> arguments = c.thresholds;
        arguments.push_back("probe");
        ChildResult run = Admin(arguments);
        EXPECT_EQ(run.exitCode, c.exitCode) << run.out;
        EXPECT_THAT(
            run.out,
            MatchesRegex("SMTP " + c.state +
                         R"( - 220 greeting, [0-9]+\.[0-9]{3} s \| time=[0-9]+\.[0-9]{3}s)" +
                         c.performanceTail + "\n"));
        EXPECT_EQ(run.err, "");
    }
}

TEST_F(ProbeTest, JsonGivesTheStateAndTheSeconds) {
    ChildResult run = Admin({"--json", "probe"});
    EXPECT_EQ(run.exitCode, 0);
    EXPECT_THAT(
        run.out,
        MatchesRegex(R"(\{"time":"[-0-9T:.]+Z","kind":"Probe","state":"OK",)"
                     R"("seconds":[0-9]+\.[0-9]{3},"text":"SMTP OK - 220 greeting, [0-9.]+ s"\})"
                     "\n"));
}

TEST(ProbeDialogue, ASilentOrRefusingServerIsCritical) {
    testing::ScriptServer silent;
    silent.ForEveryClient().Start();
    testing::ScriptServer refusing;
    refusing.SendLine("421 too busy").ForEveryClient().Start();
    ASSERT_NE(silent.Port(), 0u);
    ASSERT_NE(refusing.Port(), 0u);
    for (unsigned port : {silent.Port(), refusing.Port()}) {
        ChildResult run = RunToEnd(
            ADMIN_PATH,
            {"--server", "127.0.0.1", "--port", std::to_string(port), "--timeout", "0.3", "probe"},
            CleanEnvironment());
        EXPECT_EQ(run.exitCode, 2) << run.out;
        EXPECT_THAT(
            run.out,
            MatchesRegex(R"(SMTP CRITICAL - 無效的回應\(伺服器名稱無法解析\),期望的回應為220, )"
                         R"([0-9.]+ s \| time=[0-9.]+s;1.000;5.000;0)"
                         "\n"));
    }
}

TEST(ProbeDialogue, TheTimeoutOptionIsThePerLineDeadline) {
    // The greeting comes after 1 s: too late for 0.3 s, in time for 3 s.
    testing::ScriptServer late;
    late.Silence(1000).SendLine("220 late but here").ForEveryClient().Start();
    ASSERT_NE(late.Port(), 0u);
    auto login = [&](const std::string& timeout) {
        return RunToEnd(ADMIN_PATH,
                        {"--server", "127.0.0.1", "--port", std::to_string(late.Port()),
                         "--timeout", timeout, "--password-env", "PW", "login"},
                        CleanEnvironment({{"PW", "x"}}));
    };
    ChildResult tooShort = login("0.3");
    EXPECT_EQ(tooShort.exitCode, 1);
    EXPECT_THAT(tooShort.out, Not(HasSubstr("220 late but here")));
    EXPECT_THAT(tooShort.out, HasSubstr("無效的回應(伺服器名稱無法解析),期望的回應為220"));

    ChildResult longEnough = login("3");
    EXPECT_EQ(longEnough.exitCode, 1);
    EXPECT_THAT(longEnough.out, HasSubstr("220 late but here"));
    // The stand-in never answers HELO: the next line's deadline ends the dialogue.
    EXPECT_THAT(longEnough.out, HasSubstr("無效的回應(無法與伺服器建立連線),期望的回應為220"));
}

TEST_F(ProbeTest, WatchPrintsOneLinePerProbeAndEndsCleanlyOnInterrupt) {
    std::vector<std::string> arguments = Connection();
    arguments.insert(arguments.end(), {"--interval", "1", "watch"});
    LiveChild watch(LiveChild::Wiring::kPipes, ADMIN_PATH, arguments, CleanEnvironment());
    ASSERT_TRUE(watch.Started());
    auto probes = [](const std::string& out) {
        std::size_t count = 0;
        for (const std::string& line : Lines(out))
            count += line.find("SMTP OK") != std::string::npos;
        return count;
    };
    ASSERT_TRUE(watch.ReadUntil([&](const std::string& out) { return probes(out) >= 2; }))
        << watch.Out();
    watch.Signal(SIGINT);
    EXPECT_EQ(watch.Wait(), 0);
    for (const std::string& line : Lines(watch.Out())) {
        EXPECT_THAT(line,
                    MatchesRegex(R"(\[[0-9:]{8}\] SMTP OK - 220 greeting, [0-9]+\.[0-9]{3} s)"));
    }
}

TEST(WatchUnreachable, RingsTheBellForEachFailedProbe) {
    std::vector<std::string> arguments = {
        "--server", "127.0.0.1", "--port", std::to_string(testing::UnusedLoopbackPort()), "-i", "1", "watch"};
    LiveChild watch(LiveChild::Wiring::kPipes, ADMIN_PATH, arguments, CleanEnvironment());
    ASSERT_TRUE(watch.ReadUntilContains("SMTP CRITICAL")) << watch.Out();
    watch.Signal(SIGTERM);
    EXPECT_EQ(watch.Wait(), 0);
    EXPECT_THAT(watch.Out(), StartsWith("\a["));
    EXPECT_THAT(watch.Out(), HasSubstr("SMTP CRITICAL - 無法連線到遠端伺服器"));
}

TEST(Interrupt, CtrlCEndsARunningCommandWithExit130) {
    // Greets, then never answers HELO: the client waits for the next line.
    testing::ScriptServer mute;
    mute.SendLine("220 hello").Start();
    LiveChild login(LiveChild::Wiring::kPipes, ADMIN_PATH,
                    {"--server", "127.0.0.1", "--port", std::to_string(mute.Port()), "--timeout",
                     "60", "--password-env", "PW", "login"},
                    CleanEnvironment({{"PW", "x"}}));
    ASSERT_TRUE(login.ReadUntilContains("] HELO ")) << login.Out();
    login.Signal(SIGINT);
    EXPECT_EQ(login.Wait(std::chrono::seconds(10)), 130);
    // The session unwound with its own report of the reply that never came.
    EXPECT_THAT(login.Out(), HasSubstr("無效的回應(無法與伺服器建立連線),期望的回應為220"));
}

}  // namespace
}  // namespace pelorin::cli_test
