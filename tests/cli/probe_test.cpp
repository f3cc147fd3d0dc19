// probe and watch: monitoring-plugin status lines, thresholds and exit codes.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <sstream>

#include "cli/cli_fixture.h"
#include "cli/prometheus_text.h"
#include "protocol/session_limits.h"
#include "support/script_server.h"

namespace pelorin::testing {
namespace {

using ::testing::HasSubstr;
using ::testing::MatchesRegex;
using ::testing::Not;
using ::testing::StartsWith;

// Tests that use the CliServerTest fixture: its Admin runner and Connection arguments reach the
// fixture's server.
class ProbeTest : public CliServerTest {};

// The performance tail is ";warning;critical;0". Without options the thresholds are 1 and 5. With
// "-c 0" the default warning of 1 lies above the critical 0 and gives way to 0, giving ";0;0;0".
// With "-w 60" the default critical of 5 lies below the warning and is dropped, giving ";60;;0".
TEST_F(ProbeTest, ThresholdsDecideTheStateAndTheExitCode) {
    struct Case {
        std::vector<std::string> thresholds;
        int exitCode;
        std::string state;
        std::string performanceTail;
    };
    // Any round trip takes longer than 0 s, and none on loopback takes 30 s.
    for (const Case& c : std::vector<Case>{
             {{}, 0, "OK", ";1;5;0"},
             {{"-w", "30", "-c", "60"}, 0, "OK", ";30;60;0"},
             {{"-w", "0"}, 1, "WARNING", ";0;5;0"},
             {{"--warning=0", "--critical=0"}, 2, "CRITICAL", ";0;0;0"},
             // Ranges, printed as given: a round trip inside @0:30 alerts.
             {{"-w", "@0:30", "-c", "~:"}, 1, "WARNING", ";@0:30;~:;0"},
             {{"-w", "30:", "-c", "20:"}, 2, "CRITICAL", ";30:;20:;0"},
             // One threshold alone: the other's default stays where it fits, else gives way.
             {{"-c", "60"}, 0, "OK", ";1;60;0"},
             {{"-c", "0"}, 2, "CRITICAL", ";0;0;0"},
             {{"-w", "60"}, 0, "OK", ";60;;0"},
         }) {
        // The threshold options come before the probe subcommand.
        std::vector<std::string> arguments = c.thresholds;
        arguments.push_back("probe");
        ChildResult run = Admin(arguments);
        EXPECT_EQ(run.exitCode, c.exitCode) << run.out;
        // The status text gives the seconds with three decimals; the performance data gives time
        // with six decimals and the thresholds, while connect and greeting carry no thresholds.
        EXPECT_THAT(run.out, MatchesRegex("SMTP " + c.state +
                                          R"( - 220 greeting, [0-9]+\.[0-9]{3} s \| )"
                                          R"(time=[0-9]+\.[0-9]{6}s)" +
                                          c.performanceTail +
                                          R"( connect=[0-9]+\.[0-9]{6}s;;;0)"
                                          R"( greeting=[0-9]+\.[0-9]{6}s;;;0)"
                                          "\n"));
        EXPECT_EQ(run.err, "");
    }
}

// The code is 221, the reply to QUIT, while the text names the 220 greeting; seconds keeps three
// decimals as in the status line.
TEST_F(ProbeTest, JsonGivesTheStateAndTheSeconds) {
    ChildResult run = Admin({"--json", "probe"});
    EXPECT_EQ(run.exitCode, 0);
    EXPECT_THAT(
        run.out,
        MatchesRegex(R"(\{"time":"[-0-9T:.]+Z","kind":"result","state":"OK","exit":0,)"
                     R"("seconds":[0-9]+\.[0-9]{3},"code":221,)"
                     R"("text":"SMTP OK - 220 greeting, [0-9.]+ s"\})"
                     "\n"));
}

TEST(ProbeDialogue, ASilentOrRefusingServerIsCritical) {
    testing::ScriptServer silent;
    silent.ForEveryClient().Start();
    testing::ScriptServer refusing;
    // The 421 line carries a terminal escape sequence, to show that the printed status renders it
    // as visible text.
    refusing.SendLine("421 too busy\x1b[2J").ForEveryClient().Start();
    // A port of 0 means the server is not listening, and every case below would fail for that
    // reason alone.
    ASSERT_NE(silent.Port(), 0u);
    ASSERT_NE(refusing.Port(), 0u);
    struct Case {
        unsigned port;
        std::vector<std::string> language;
        std::string reason;
    };
    // The same two failures are checked in the default language and in zh-TW; in the raw strings
    // the doubled backslash and "\[" match a literal backslash and bracket in the output.
    for (const Case& c : std::vector<Case>{
             {silent.Port(), {}, "no reply within 0.3 s"},
             {silent.Port(), {"--lang", "zh-TW"}, "0.3 秒內沒有回應"},
             // The server's own line, its escape sequence made harmless.
             {refusing.Port(), {}, R"(the server replied: 421 too busy\\x1B\[2J)"},
             {refusing.Port(), {"--lang", "zh-TW"}, R"(伺服器回應：421 too busy\\x1B\[2J)"},
         }) {
        // The 0.3 s timeout keeps the silent case short and is the number its reason names.
        std::vector<std::string> arguments = {"-H", "127.0.0.1", "-p", std::to_string(c.port),
                                              "-t", "0.3", "probe"};
        arguments.insert(arguments.end(), c.language.begin(), c.language.end());
        ChildResult run = RunToEnd(ADMIN_PATH, arguments, CleanEnvironment());
        EXPECT_EQ(run.exitCode, 2) << run.out;
        // The tail accepts either comma and either unit of seconds, and the default thresholds 1
        // and 5 show up in the performance data.
        EXPECT_THAT(run.out, MatchesRegex("SMTP CRITICAL - " + c.reason +
                                          R"((, |，)[0-9.]+ (s|秒) \| time=[0-9.]+s;1;5;0.*)"
                                          "\n"));
    }
}

// Greets, answers HELO and QUIT, each reply 0.6 s late: 1.8 s in all.
std::unique_ptr<testing::ScriptServer> SlowServer() {
    // Three replies, each 0.6 s late, make the whole dialogue take 1.8 s.
    auto server = std::make_unique<testing::ScriptServer>();
    server->Silence(600).SendLine("220 slow").ExpectAnyLine();
    server->Silence(600).SendLine("250 ok").ExpectAnyLine();
    server->Silence(600).SendLine("221 bye").Close();
    server->Start();
    return server;
}

// Each line comes well within the per-line deadline, so only a limit on the whole run can end it
// early; "-w 10 -c 20" keeps the 1.8 s run under the 5 s limit OK.
TEST(ProbeDialogue, TheTimeoutOptionLimitsTheWholeRun) {
    struct Case {
        std::string limit;
        int exitCode;
        std::string status;
    };
    // A state after the colon replaces CRITICAL as the state reported when the limit is hit, with
    // exit codes 1 for warning and 0 for OK.
    for (const Case& c : std::vector<Case>{
             // Every line comes within the session's per-line deadline; the run as a whole
             // does not come within 0.8 s.
             {"0.8", 2, "SMTP CRITICAL - no reply within 0.8 s, "},
             {"0.8:warning", 1, "SMTP WARNING - no reply within 0.8 s, "},
             {"0.8:OK", 0, "SMTP OK - no reply within 0.8 s, "},
             {"5", 0, "SMTP OK - 220 greeting, "},
         }) {
        // A new server for each case, since the scripted dialogue ends by closing the connection.
        std::unique_ptr<testing::ScriptServer> slow = SlowServer();
        ASSERT_TRUE(slow->IsListening());
        auto started = std::chrono::steady_clock::now();
        ChildResult run = RunToEnd(ADMIN_PATH,
                                   {"-H", "127.0.0.1", "-p", std::to_string(slow->Port()), "-t",
                                    c.limit, "-w", "10", "-c", "20", "probe"},
                                   CleanEnvironment());
        double seconds =
            std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
        EXPECT_EQ(run.exitCode, c.exitCode) << c.limit << ": " << run.out;
        EXPECT_THAT(run.out, StartsWith(c.status)) << c.limit;
        // 1.7 s is below the 1.8 s the dialogue needs, so a run that waited for all of it fails;
        // the "5" case is meant to finish the dialogue and is not bounded.
        if (c.limit != "5") {
            EXPECT_LT(seconds, 1.7) << c.limit << ": the run outlived its limit";
        }
    }
}

// A reply that never ends stops at the session's own bound, and the status line names that
// bound: the server never closed the connection.
TEST(ProbeDialogue, ASessionBoundIsNamedAsTheReason) {
    testing::ScriptServer endless;
    // Every line sent is a "220-" continuation line, so the reply never reaches a last line and
    // only the session's line bound can end it.
    endless.Repeat("220-more\r\n", 0).ForEveryClient().Start();
    ASSERT_TRUE(endless.IsListening());
    ChildResult run = RunToEnd(
        ADMIN_PATH, {"-H", "127.0.0.1", "-p", std::to_string(endless.Port()), "probe"},
        CleanEnvironment());
    EXPECT_EQ(run.exitCode, 2) << run.out;
    EXPECT_THAT(run.out, StartsWith("SMTP CRITICAL - "));
    // The bound in the status line is kMaxReplyLines from the session limits header.
    EXPECT_THAT(run.out, HasSubstr("the server's reply exceeded the bound of " +
                                   std::to_string(kMaxReplyLines) + " lines"));
    EXPECT_THAT(run.out, Not(HasSubstr("closed the connection")));
}

// A server on ::1 only: reached as it is, in brackets or with -6; with -4 the command line
// contradicts itself, which is said in so many words.
TEST(ProbeDialogue, AnIpv6AddressIsReachedUnlessIpv4IsAskedFor) {
    struct Case {
        std::string host;
        std::vector<std::string> family;
        int exitCode;
        std::string status;
    };
    // The first three cases reach the IPv6-only server; with -4 the run ends as UNKNOWN with exit
    // code 3 and says why.
    for (const Case& c : std::vector<Case>{
             {"::1", {}, 0, "SMTP OK - 220 greeting, "},
             {"[::1]", {}, 0, "SMTP OK - 220 greeting, "},
             {"::1", {"-6"}, 0, "SMTP OK - 220 greeting, "},
             {"::1", {"-4"}, 3, "SMTP UNKNOWN - -4 was given but ::1 is an IPv6 address"},
         }) {
        // Each case gets a new server listening on ::1 only, with the full greeting, HELO and QUIT
        // dialogue.
        testing::ScriptServer server(testing::ScriptServer::Loopback::kIpv6);
        server.SendLine("220 ready").ExpectAnyLine().SendLine("250 ok").ExpectAnyLine();
        server.SendLine("221 bye").Close().Start();
        ASSERT_TRUE(server.IsListening());
        std::vector<std::string> arguments = {"-H", c.host, "-p", std::to_string(server.Port())};
        arguments.insert(arguments.end(), c.family.begin(), c.family.end());
        arguments.push_back("probe");
        ChildResult run = RunToEnd(ADMIN_PATH, arguments, CleanEnvironment());
        EXPECT_EQ(run.exitCode, c.exitCode) << run.out;
        EXPECT_THAT(run.out, StartsWith(c.status));
    }
}

// watch probes once a second; the test waits for two OK lines, interrupts it, and expects exit
// code 0 and only timestamped status lines on standard output.
TEST_F(ProbeTest, WatchPrintsOneLinePerProbeAndEndsCleanlyOnInterrupt) {
    std::vector<std::string> arguments = Connection();
    arguments.insert(arguments.end(), {"--interval", "1", "watch"});
    LiveChild watch(LiveChild::Wiring::kPipes, ADMIN_PATH, arguments, CleanEnvironment());
    ASSERT_TRUE(watch.Started());
    // Counts the lines of output that contain "SMTP OK", each being one probe that succeeded.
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
        // Each line starts with eight digits and colons in brackets, followed by the status text
        // without the performance data.
        EXPECT_THAT(line,
                    MatchesRegex(R"(\[[0-9:]{8}\] SMTP OK - 220 greeting, [0-9]+\.[0-9]{3} s)"));
    }
}

// The port has no listener, so every probe is CRITICAL; the bell character must appear with the
// terminal wiring and never with pipes.
TEST(WatchUnreachable, RingsTheBellOnATerminalOnly) {
    std::vector<std::string> arguments = {
        "--server", "127.0.0.1", "--port", std::to_string(testing::UnusedLoopbackPort()), "-i", "1", "watch"};
    for (LiveChild::Wiring wiring : {LiveChild::Wiring::kPipes, LiveChild::Wiring::kTerminal}) {
        LiveChild watch(wiring, ADMIN_PATH, arguments, CleanEnvironment());
        ASSERT_TRUE(watch.ReadUntilContains("SMTP CRITICAL")) << watch.Out();
        watch.Signal(SIGTERM);
        EXPECT_EQ(watch.Wait(), 0);
        bool terminal = wiring == LiveChild::Wiring::kTerminal;
        EXPECT_EQ(watch.Out().find('\a') != std::string::npos, terminal) << watch.Out();
        EXPECT_THAT(watch.Out(), HasSubstr("SMTP CRITICAL - "));
        // A CRITICAL line is data, not an error: nothing of it on standard error.
        if (!terminal) {
            EXPECT_EQ(watch.Err(), "");
        }
    }
}

// The samples of a metrics file that are labelled for one server, by metric name (the probe
// counter's by "pelorin_probes_total/ok" and "/fail"); empty when the text is not valid
// Prometheus text.
std::map<std::string, std::string> MetricSamples(const std::string& text,
                                                 const std::string& labels) {
    // Only keys whose whole label set equals labels are kept, keyed by name; keys that add
    // result="ok" or result="fail" to it are kept as name + "/ok" or "/fail". With labels
    // {server="h",port="1"}, labelsOpen is {server="h",port="1" and
    // pelorin_probes_total{server="h",port="1",result="ok"} becomes "pelorin_probes_total/ok".
    PrometheusSamples parsed = ParsePrometheusText(text);
    if (!parsed.error.empty()) return {};
    const std::string labelsOpen = labels.substr(0, labels.size() - 1);
    std::map<std::string, std::string> samples;
    for (const auto& [key, value] : parsed.values) {
        const std::size_t brace = key.find('{');
        const std::string name = key.substr(0, brace);
        const std::string keyLabels = brace == std::string::npos ? "" : key.substr(brace);
        if (keyLabels == labels) samples[name] = value;
        for (const char* result : {"ok", "fail"}) {
            if (keyLabels == labelsOpen + ",result=\"" + result + "\"}") {
                samples[name + "/" + result] = value;
            }
        }
    }
    return samples;
}

// Every probe fails against an unused port, so the consecutive failure count grows by one a second
// and marks each newer file.
TEST(WatchMetrics, TheFileIsReplacedWholeAfterEachProbe) {
    testing::TempFolder folder;
    std::filesystem::path metrics = folder.Path() / "pelorin.prom";
    unsigned port = testing::UnusedLoopbackPort();
    LiveChild watch(LiveChild::Wiring::kPipes, ADMIN_PATH,
                    {"--server", "127.0.0.1", "--port", std::to_string(port), "-i", "1",
                     "--metrics-file", metrics.string(), "watch"},
                    CleanEnvironment());
    const std::string labels = "{server=\"127.0.0.1\",port=\"" + std::to_string(port) + "\"}";
    // Gives 0 when the sample is absent, including when the file is missing or unparseable,
    // because MetricSamples then returns an empty map.
    auto failuresIn = [&](const std::string& text) {
        const std::string count = MetricSamples(text, labels)["pelorin_probe_consecutive_failures"];
        return count.empty() ? 0 : std::stoi(count);
    };
    auto failuresReach = [&](int count) {
        // count is captured by value because this lambda outlives the call to failuresReach;
        // failuresIn and metrics are captured by reference and outlive each ReadUntil.
        return [&, count](const std::string&) {
            return failuresIn(testing::ReadFileText(metrics)) >= count;
        };
    };
    ASSERT_TRUE(watch.ReadUntil(failuresReach(1))) << watch.Out() << watch.Err();
    // A reader that opened the file keeps reading it whole while later ones are written: the
    // file is replaced, never rewritten in place. (Probes come every second, so the file may
    // already have moved on when it is read again here.)
    std::ifstream first(metrics, std::ios::binary);
    // The file may have been replaced between opening first and this read, so opened can be above
    // what first holds; hence the EXPECT_LE below.
    const int opened = failuresIn(testing::ReadFileText(metrics));
    // first is read only after a newer file has been written, so its text must still be a
    // complete, parseable old version.
    ASSERT_TRUE(watch.ReadUntil(failuresReach(opened + 1))) << watch.Out() << watch.Err();
    std::ostringstream firstText;
    firstText << first.rdbuf();
    watch.Signal(SIGTERM);
    EXPECT_EQ(watch.Wait(), 0);

    std::map<std::string, std::string> before = MetricSamples(firstText.str(), labels);
    // Seven samples: success, ok and fail totals, consecutive failures, last run timestamp, last
    // reply code and duration.
    EXPECT_EQ(before.size(), 7u);
    EXPECT_GE(failuresIn(firstText.str()), 1);
    EXPECT_LE(failuresIn(firstText.str()), opened);
    std::map<std::string, std::string> after =
        MetricSamples(testing::ReadFileText(metrics), labels);
    EXPECT_EQ(after.size(), 7u);
    EXPECT_EQ(after["pelorin_probe_success"], "0");
    EXPECT_EQ(after["pelorin_probes_total/ok"], "0");
    // With every probe failing from the first one, the failure total equals the consecutive
    // failures.
    EXPECT_EQ(after["pelorin_probes_total/fail"], after["pelorin_probe_consecutive_failures"]);
    const double ended = std::stod(after["pelorin_probe_last_run_timestamp_seconds"]);
    const double now =
        std::chrono::duration<double>(std::chrono::system_clock::now().time_since_epoch()).count();
    // The last run must have ended within the last minute, and at most one second ahead of this
    // clock.
    EXPECT_GT(ended, now - 60);
    EXPECT_LE(ended, now + 1);
    // 0 stands for no reply code, since the server was never reached.
    EXPECT_EQ(after["pelorin_probe_last_reply_code"], "0");
    EXPECT_THAT(after["pelorin_probe_duration_seconds"], MatchesRegex(R"([0-9]+\.[0-9]{6})"));
    // No temporary file is left beside it.
    std::size_t files = 0;
    // Exactly one entry, the metrics file, so each write leaves no temporary file in the folder.
    for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator(folder.Path()))
        ++files;
    EXPECT_EQ(files, 1u);
}

// A name that is taken by a FIFO is not replaced by a regular file: each probe says why.
TEST(WatchMetrics, ANameThatIsNotARegularFileIsRefused) {
    // The FIFO takes the metrics file's name; watch must report the refusal on standard error and
    // leave the FIFO in place.
    testing::TempFolder folder;
    const std::filesystem::path fifo = folder.Path() / "pelorin.prom";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    LiveChild watch(LiveChild::Wiring::kPipes, ADMIN_PATH,
                    {"--server", "127.0.0.1", "--port",
                     std::to_string(testing::UnusedLoopbackPort()), "-i", "1", "--metrics-file",
                     fifo.string(), "watch"},
                    CleanEnvironment());
    const std::string message =
        "cannot write the metrics file " + fifo.string() + ": not a regular file";
    auto refused = [&](const std::string&) {
        return watch.Err().find(message) != std::string::npos;
    };
    EXPECT_TRUE(watch.ReadUntil(refused)) << watch.Err();
    watch.Signal(SIGTERM);
    EXPECT_EQ(watch.Wait(), 0);
    EXPECT_TRUE(std::filesystem::is_fifo(fifo));
}

TEST_F(ProbeTest, MetricsOfASucceedingServerAndAnUnwritableFile) {
    // The first run's server answers, so its metrics show success, the 221 reply to QUIT and no
    // failures; the second run points at a folder that does not exist.
    std::filesystem::path metrics = files.Path() / "ok.prom";
    std::vector<std::string> arguments = Connection();
    arguments.insert(arguments.end(), {"-i", "1", "--metrics-file", metrics.string(), "watch"});
    LiveChild watch(LiveChild::Wiring::kPipes, ADMIN_PATH, arguments, CleanEnvironment());
    ASSERT_TRUE(watch.ReadUntilContains("SMTP OK")) << watch.Out();
    watch.Signal(SIGTERM);
    EXPECT_EQ(watch.Wait(), 0);
    std::map<std::string, std::string> samples = MetricSamples(
        testing::ReadFileText(metrics),
        "{server=\"" + server.Host() + "\",port=\"" + std::to_string(server.Port()) + "\"}");
    EXPECT_EQ(samples["pelorin_probe_success"], "1");
    EXPECT_EQ(samples["pelorin_probe_last_reply_code"], "221");
    EXPECT_EQ(samples["pelorin_probe_consecutive_failures"], "0");
    EXPECT_NE(samples["pelorin_probes_total/ok"], "0");
    EXPECT_EQ(samples["pelorin_probes_total/fail"], "0");

    // A folder that does not exist: each probe says so, and watch goes on.
    arguments = Connection();
    arguments.insert(arguments.end(), {"-i", "1", "--metrics-file",
                                       (files.Path() / "missing" / "x.prom").string(), "watch"});
    LiveChild unwritable(LiveChild::Wiring::kPipes, ADMIN_PATH, arguments, CleanEnvironment());
    // Two lines on standard output mean two probes were made, so watch went on after the first
    // failed write.
    ASSERT_TRUE(unwritable.ReadUntil([](const std::string& out) {
        return Lines(out).size() >= 2;
    })) << unwritable.Out();
    unwritable.Signal(SIGTERM);
    EXPECT_EQ(unwritable.Wait(), 0);
    EXPECT_THAT(unwritable.Err(), HasSubstr("metrics file"));
}

// SIGINT during a running login must end the process with exit code 130.
TEST(Interrupt, CtrlCEndsARunningCommandWithExit130) {
    // Greets, then never answers HELO: the client waits for the next line.
    testing::ScriptServer mute;
    mute.SendLine("220 hello").Start();
    LiveChild login(LiveChild::Wiring::kPipes, ADMIN_PATH,
                    {"--server", "127.0.0.1", "--port", std::to_string(mute.Port()), "--timeout",
                     "60", "--password-env", "PW", "login"},
                    CleanEnvironment({{"PW", "x"}}));
    // The wait ends once the client has sent HELO, so the signal arrives while it waits for a
    // reply that never comes.
    ASSERT_TRUE(login.ReadUntilContains("] HELO ")) << login.Out();
    login.Signal(SIGINT);
    // The 10 s wait is far below the 60 s timeout, so the exit must come from the interrupt and
    // not from the timeout.
    EXPECT_EQ(login.Wait(std::chrono::seconds(10)), 130);
    // The session unwound with its own report of the reply that never came, an error.
    EXPECT_THAT(login.Err(), HasSubstr("無效的回應(無法與伺服器建立連線),期望的回應為220"));
}

}  // namespace
}  // namespace pelorin::testing
