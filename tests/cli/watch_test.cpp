// watch of several servers: each on its own interval beside a server that hangs every probe,
// one metrics file for all, the exported server list, Ctrl+C while probes hang.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <map>
#include <memory>
#include <regex>

#include "cli/cli_fixture.h"
#include "cli/json_line.h"
#include "cli/prometheus_text.h"
#include "servers/server_list_file.h"
#include "support/refserver_process.h"
#include "support/script_server.h"

namespace pelorin::testing {
namespace {

using ::testing::HasSubstr;
using ::testing::MatchesRegex;

// A reference server listening on the address and port given (port 0: the system's choice).
class LoopbackRefServer {
public:
    LoopbackRefServer(const std::string& address, unsigned port) : process(folder.Path()) {
        const std::string passwordFile = folder.WriteFile("admin-password", kAdminPassword + "\n");
        process.Start({"--listen", address + ":" + std::to_string(port), "--data",
                       (folder.Path() / "data").string(), "--admin-password-file", passwordFile});
    }
    ~LoopbackRefServer() {
        if (process.Running()) process.Stop(SIGTERM);
    }
    bool Running() const { return process.Running() && process.Port() != 0; }
    unsigned Port() const { return process.Port(); }

private:
    TempFolder folder;
    RefServerProcess process;
};

// Takes every connection into its backlog and never answers: each probe waits for a greeting
// until its limit.
class BlackHole {
public:
    BlackHole(const std::string& address, unsigned port) {
        fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in where{};
        where.sin_family = AF_INET;
        where.sin_port = htons(static_cast<std::uint16_t>(port));
        ::inet_pton(AF_INET, address.c_str(), &where.sin_addr);
        listening = fd >= 0 &&
                    ::bind(fd, reinterpret_cast<const sockaddr*>(&where), sizeof where) == 0 &&
                    ::listen(fd, 64) == 0;
    }
    ~BlackHole() {
        if (fd >= 0) ::close(fd);
    }
    BlackHole(const BlackHole&) = delete;
    BlackHole& operator=(const BlackHole&) = delete;
    bool Listening() const { return listening; }

private:
    int fd = -1;
    bool listening = false;
};

std::size_t LinesOf(const std::string& out, const std::string& name) {
    std::size_t count = 0;
    for (const std::string& line : Lines(out))
        count += line.find("] " + name + ": ") != std::string::npos;
    return count;
}

std::string Labels(const std::string& server, unsigned port) {
    return "{server=\"" + server + "\",port=\"" + std::to_string(port) + "\"";
}

TEST(WatchSeveral, AHangingServerHoldsUpNoOtherAndAllShareOneMetricsFile) {
    LoopbackRefServer first("127.0.0.2", 0);
    ASSERT_TRUE(first.Running());
    const unsigned port = first.Port();
    LoopbackRefServer second("127.0.0.3", port);
    ASSERT_TRUE(second.Running());
    BlackHole hole("127.0.0.4", port);
    ASSERT_TRUE(hole.Listening());
    TempFolder folder;
    const std::filesystem::path metrics = folder.Path() / "fleet.prom";
    LiveChild watch(LiveChild::Wiring::kPipes, ADMIN_PATH,
                    {"-H", "127.0.0.2", "-H", "127.0.0.4", "-H", "127.0.0.3", "-p",
                     std::to_string(port), "-i", "1", "--metrics-file", metrics.string(), "watch"},
                    CleanEnvironment());
    // The hanging server's first probe ends at its 10 s limit; the others go on meanwhile,
    // one probe a second each.
    ASSERT_TRUE(watch.ReadUntilContains("127.0.0.4: SMTP CRITICAL", std::chrono::seconds(20)))
        << watch.Out();
    EXPECT_GE(LinesOf(watch.Out(), "127.0.0.2"), 5u) << watch.Out();
    EXPECT_GE(LinesOf(watch.Out(), "127.0.0.3"), 5u) << watch.Out();
    EXPECT_EQ(LinesOf(watch.Out(), "127.0.0.4"), 1u) << watch.Out();
    for (const std::string& line : Lines(watch.Out())) {
        EXPECT_THAT(line,
                    MatchesRegex(
                        R"(\[[0-9:]{8}\] 127\.0\.0\.[23]: SMTP OK - 220 greeting, .*|)"
                        R"(\[[0-9:]{8}\] 127\.0\.0\.4: SMTP CRITICAL - no reply within 10 s, .*)"));
    }

    // Written at most a second after the probe: then it holds all three.
    std::string text;
    auto holdsAll = [&](const std::string&) {
        text = ReadFileText(metrics);
        return text.find(Labels("127.0.0.4", port)) != std::string::npos;
    };
    ASSERT_TRUE(watch.ReadUntil(holdsAll, std::chrono::seconds(5))) << text;
    const PrometheusSamples samples = ParsePrometheusText(text);
    ASSERT_EQ(samples.error, "") << text;
    auto value = [&](const std::string& name, const std::string& server, const std::string& more) {
        auto found = samples.values.find(name + Labels(server, port) + more + "}");
        return found == samples.values.end() ? std::string("none") : found->second;
    };
    for (const char* good : {"127.0.0.2", "127.0.0.3"}) {
        EXPECT_EQ(value("pelorin_probe_success", good, ""), "1") << text;
        EXPECT_EQ(value("pelorin_probe_last_reply_code", good, ""), "221") << text;
        EXPECT_GE(std::stoi(value("pelorin_probes_total", good, ",result=\"ok\"")), 5) << text;
        EXPECT_EQ(value("pelorin_probes_total", good, ",result=\"fail\""), "0") << text;
    }
    EXPECT_EQ(value("pelorin_probe_success", "127.0.0.4", ""), "0") << text;
    EXPECT_EQ(value("pelorin_probe_consecutive_failures", "127.0.0.4", ""), "1") << text;
    EXPECT_EQ(value("pelorin_probes_total", "127.0.0.4", ",result=\"fail\""), "1") << text;
    EXPECT_EQ(value("pelorin_probes_total", "127.0.0.4", ",result=\"ok\""), "0") << text;
    EXPECT_EQ(samples.values.size(), 3u * 7u) << text;

    // Ctrl+C while the hanging server's next probe waits: everything ends at once, not at
    // that probe's limit.
    const auto interrupted = std::chrono::steady_clock::now();
    watch.Signal(SIGINT);
    EXPECT_EQ(watch.Wait(std::chrono::seconds(5)), 0) << watch.Err();
    EXPECT_LT(std::chrono::steady_clock::now() - interrupted, std::chrono::seconds(5));
    EXPECT_EQ(watch.Err(), "");
}

// Where the fleet of black holes listens: 127.0.1.1 and on.
constexpr unsigned kFleetPort = 29417;

// watch of servers 127.0.1.1 and on, each probe held to 2 s, under a limit of open files set
// by the shell's ulimit with its options.
std::unique_ptr<LiveChild> WatchUnderUlimit(const std::string& ulimit, std::size_t servers) {
    std::vector<std::string> arguments = {"-c", "ulimit " + ulimit + " && exec \"$0\" \"$@\"",
                                          ADMIN_PATH};
    for (std::size_t i = 1; i <= servers; ++i) {
        arguments.insert(arguments.end(), {"-H", "127.0.1." + std::to_string(i)});
    }
    arguments.insert(arguments.end(),
                     {"-p", std::to_string(kFleetPort), "-t", "2", "-i", "60", "watch"});
    return std::make_unique<LiveChild>(LiveChild::Wiring::kPipes, "/bin/sh", arguments,
                                       CleanEnvironment());
}

// Each probe holds a few descriptors at once: a fleet beyond the soft limit of open files
// raises it where the hard limit allows, and says so where it does not, rather than failing
// probes for want of a socket without a word.
TEST(WatchSeveral, AFleetFitsTheLimitOfOpenFilesOrSaysWhichItHit) {
    rlimit own{};
    ASSERT_EQ(::getrlimit(RLIMIT_NOFILE, &own), 0);
    if (own.rlim_max != RLIM_INFINITY && own.rlim_max < 1024) {
        GTEST_SKIP() << "the hard limit of open files is " << own.rlim_max;
    }
    // Every probe holds its connection until its limit.
    std::vector<std::unique_ptr<BlackHole>> holes;
    for (int i = 1; i <= 100; ++i) {
        holes.push_back(std::make_unique<BlackHole>("127.0.1." + std::to_string(i), kFleetPort));
        ASSERT_TRUE(holes.back()->Listening()) << i;
    }
    const std::string silent =
        R"(\[[0-9:]{8}\] 127\.0\.1\.[0-9]+: SMTP CRITICAL - no reply within 2 s, .*)";
    struct Case {
        std::string ulimit;
        std::size_t servers;
        std::string err;
    };
    for (const Case& c : std::vector<Case>{
             // 100 * 5 + 32 wanted: the soft limit is raised.
             {"-Sn 64", 100, ""},
             // 8 * 5 + 32 wanted, 64 allowed.
             {"-n 64", 8,
              "the limit of open files (64) is below the 72 that watching 8 servers needs: "
              "probes may fail for want of a socket\n"},
         }) {
        std::unique_ptr<LiveChild> watch = WatchUnderUlimit(c.ulimit, c.servers);
        ASSERT_TRUE(
            watch->ReadUntil([&](const std::string& out) { return Lines(out).size() >= c.servers; },
                             std::chrono::seconds(30)))
            << watch->Out() << watch->Err();
        for (const std::string& line : Lines(watch->Out())) {
            EXPECT_THAT(line, MatchesRegex(silent)) << c.ulimit;
        }
        watch->Signal(SIGINT);
        EXPECT_EQ(watch->Wait(std::chrono::seconds(10)), 0) << c.ulimit;
        // A warning line: its time, then the text.
        EXPECT_EQ(watch->Err().empty() ? "" : watch->Err().substr(11), c.err) << c.ulimit;
    }
}

class WatchServerList : public CliServerTest {};

TEST_F(WatchServerList, TheExportedListIsWatchedByNameAndOwnIntervals) {
    const std::string port = std::to_string(server.Port());
    auto entry = [](std::string name, std::string address, unsigned port, int interval,
                    bool monitoring) {
        ServerEntry server;
        server.name = std::move(name);
        server.address = std::move(address);
        server.port = static_cast<std::int32_t>(port);
        server.interval = interval;
        server.monitoring = monitoring;
        return server;
    };
    // Written as the console exports it; off and a zero interval are not probed.
    const std::string list = files.WriteFile(
        "servers.csv",
        WriteServerListFile({entry("Main, north", server.Host(), server.Port(), 1, true),
                             entry("spare", "127.0.0.1", 1, 1, false),
                             entry("paused", "127.0.0.1", 1, 0, true),
                             entry("backup", "127.0.0.1", UnusedLoopbackPort(), 60, true),
                             entry("second", server.Host(), server.Port(), 1, true)}));
    ASSERT_NE(ReadFileText(list).find("\"Main, north\""), std::string::npos);
    const std::filesystem::path metrics = files.Path() / "list.prom";
    LiveChild watch(LiveChild::Wiring::kPipes, ADMIN_PATH,
                    {"--servers", list, "--metrics-file", metrics.string(), "watch"},
                    CleanEnvironment());
    ASSERT_TRUE(watch.ReadUntil([](const std::string& out) {
        return LinesOf(out, "Main, north") >= 3 && LinesOf(out, "second") >= 3 &&
               LinesOf(out, "backup") >= 1;
    })) << watch.Out();
    // The metrics file follows within its gap.
    std::string text;
    ASSERT_TRUE(watch.ReadUntil(
        [&](const std::string&) {
            text = ReadFileText(metrics);
            return text.find("server=\"backup\"") != std::string::npos &&
                   text.find("server=\"second\"") != std::string::npos;
        },
        std::chrono::seconds(5)))
        << text;
    watch.Signal(SIGTERM);
    EXPECT_EQ(watch.Wait(), 0);
    // Each on its own interval: the 60 s server once while the 1 s ones went on.
    EXPECT_EQ(LinesOf(watch.Out(), "backup"), 1u) << watch.Out();
    EXPECT_EQ(LinesOf(watch.Out(), "spare"), 0u);
    EXPECT_EQ(LinesOf(watch.Out(), "paused"), 0u);
    EXPECT_THAT(watch.Out(), HasSubstr("] backup: SMTP CRITICAL - connection refused"));
    const PrometheusSamples samples = ParsePrometheusText(text);
    ASSERT_EQ(samples.error, "") << text;
    EXPECT_EQ(
        samples.values.at("pelorin_probe_success{server=\"Main, north\",port=\"" + port + "\"}"),
        "1");
    EXPECT_EQ(text.find("spare"), std::string::npos);
    EXPECT_EQ(text.find("paused"), std::string::npos);

    // -i overrides the list's intervals: the 60 s server probes every second too.
    LiveChild overridden(LiveChild::Wiring::kPipes, ADMIN_PATH,
                         {"--servers", list, "-i", "1", "--json", "watch"}, CleanEnvironment());
    ASSERT_TRUE(overridden.ReadUntil(
        [](const std::string& out) {
            std::size_t backup = 0;
            for (const std::string& line : Lines(out))
                backup += line.find("\"server\":\"backup\"") != std::string::npos;
            return backup >= 3;
        },
        std::chrono::seconds(10)))
        << overridden.Out();
    overridden.Signal(SIGTERM);
    EXPECT_EQ(overridden.Wait(), 0);
}

// A list that cannot be used is wrong usage that names the file and the line.
TEST_F(WatchServerList, AListThatCannotBeUsedNamesItsLine) {
    const std::string header = "name,address,port,interval,monitoring\r\n";
    struct Case {
        std::string content;
        std::string reason;
    };
    for (const Case& c : std::vector<Case>{
             {"name,address\r\n", "line 1: the first line must be name,address,port"},
             {header + "a,127.0.0.1,25,60,on\r\nb,127.0.0.1,x,60,on\r\n",
              "line 3: the port must be a whole number"},
             {header + "a,127.0.0.1,25,60,on\r\nA,127.0.0.2,25,60,on\r\n",
              "line 3: the name is already used"},
             {header + "a,127.0.0.1,25,60,maybe\r\n", "line 2: monitoring must be on or off"},
             {header + "a,127.0.0.1,25,90000,on\r\n", "line 2: the interval must be"},
             {header + "\"a, b\",127.0.0.1,25,60,on\r\nc,[::1,25,60,on\r\n",
              "line 3: [::1: an address in brackets"},
             {header + "a,127.0.0.1,25,60,off\r\n", "has no server with monitoring on"},
             {header + "a,127.0.0.1,25,60,on\r\nb,127.0.0.1,25", "line 3: a server needs 5 fields"},
         }) {
        const std::string path = files.WriteFile("bad.csv", c.content);
        ChildResult run = AdminRaw({"--servers", path, "watch"});
        EXPECT_EQ(run.exitCode, 64) << c.content;
        EXPECT_THAT(run.err, HasSubstr("the server list " + path)) << c.content << run.err;
        EXPECT_THAT(run.err, HasSubstr(c.reason)) << c.content << run.err;
        EXPECT_EQ(run.out, "");
    }
    // A bound of the whole file names no line.
    const std::string huge = files.WriteFile(
        "huge.csv", header + std::string(kMaxServerListFileBytes, 'x'));
    ChildResult tooLarge = AdminRaw({"--servers", huge, "watch"});
    EXPECT_EQ(tooLarge.exitCode, 64);
    EXPECT_THAT(tooLarge.err, HasSubstr("the server list " + huge +
                                        ": the file is larger than 1048576 bytes"));
    ChildResult missing = AdminRaw({"--servers", (files.Path() / "none.csv").string(), "watch"});
    EXPECT_EQ(missing.exitCode, 64);
    EXPECT_THAT(missing.err, HasSubstr("cannot read the server list"));
    // In JSON as every refused command line is.
    ChildResult json =
        AdminRaw({"--json", "--servers", (files.Path() / "none.csv").string(), "watch"});
    EXPECT_EQ(json.exitCode, 64);
    EXPECT_THAT(json.out, MatchesRegex(R"(\{"time":"[-0-9T:.]+Z","kind":"result","usage":true,)"
                                       R"("exit":64,"text":"cannot read the server list .*"\})"
                                       "\n"));
}

// Under --json a metrics file that cannot be written is an error object on standard output,
// the one stream a JSON reader reads, and watching goes on.
TEST_F(WatchServerList, AnUnwritableMetricsFileIsAJsonErrorUnderJson) {
    std::vector<std::string> arguments = Connection();
    // The metrics file's name is a folder's.
    arguments.insert(arguments.end(),
                     {"-i", "1", "--json", "--metrics-file", files.Path().string(), "watch"});
    LiveChild watch(LiveChild::Wiring::kPipes, ADMIN_PATH, arguments, CleanEnvironment());
    ASSERT_TRUE(watch.ReadUntil(
        [](const std::string& out) {
            return out.find("\"kind\":\"error\"") != std::string::npos &&
                   out.find("\"kind\":\"result\"") != std::string::npos;
        },
        std::chrono::seconds(10)))
        << watch.Out() << watch.Err();
    watch.Signal(SIGINT);
    EXPECT_EQ(watch.Wait(std::chrono::seconds(5)), 0);
    EXPECT_EQ(watch.Err(), "");
    for (const std::string& line : Lines(watch.Out())) {
        const auto object = ParseFlatJsonObject(line);
        ASSERT_TRUE(object) << line;
        if (object->at("kind") == "error") {
            EXPECT_EQ(object->at("text"), "cannot write the metrics file " +
                                              files.Path().string() + ": not a regular file");
        }
    }
}

}  // namespace
}  // namespace pelorin::testing
