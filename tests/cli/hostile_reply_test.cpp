// What a hostile server can make pelorin-admin hold, and what its text can do to the output.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "cli/cli_fixture.h"
#include "core/password_file.h"
#include "protocol/session_limits.h"
#include "support/refserver_process.h"
#include "support/script_server.h"

namespace pelorin::testing {
namespace {

using ::testing::HasSubstr;
using ::testing::Not;

constexpr long kMemoryBoundKilobytes = 128 * 1024;
// A reply as large as the session lets one be, in lines as long as it lets one be: every
// byte grows fourfold or sixfold when shown.
constexpr std::size_t kFloodBytes = 16 * 1024 * 1024 - 8192;

std::string Flood(const std::string& code, char byte) {
    const std::string line = code + "-" + std::string(4000, byte) + "\r\n";
    std::string reply;
    reply.reserve(kFloodBytes + 64);
    while (reply.size() + line.size() < kFloodBytes) reply += line;
    return reply + code + " end\r\n";
}

// The client's part up to the command's reply, as the reference server answers it.
testing::ScriptServer& UpToTheCommand(testing::ScriptServer& server, const std::string& greeting) {
    return server.Send(greeting)
        .ExpectAnyLine()
        .SendLine("250 hello")
        .Expect("ADMN")
        .SendLine("334 go")
        .ExpectAnyLine()
        .SendLine("334 go")
        .ExpectAnyLine();
}

// The sanitizer's quarantine of freed memory is no part of what the program keeps.
EnvironmentChanges MeasuredEnvironment() {
    const char* inherited = std::getenv("ASAN_OPTIONS");
    std::string options = inherited != nullptr ? std::string(inherited) + ":" : std::string();
    options += "quarantine_size_mb=0:thread_local_quarantine_size_kb=0";
    return CleanEnvironment({{"ASAN_OPTIONS", options}});
}

struct FloodCase {
    const char* name;
    std::vector<std::string> command;
    char byte;
    bool greetingFloods;  // else the command's reply
    int exitCode;
    // What the output shows of one flooded byte, and how many times at least.
    std::string shownByte;
    std::size_t shownAtLeast;
};

TEST(HostileReplies, AReplyAtItsBoundKeepsMemoryBoundedAndTheOutputInProportion) {
    const FloodCase cases[] = {
        {"probe", {"-w", "60", "-c", "60", "probe"}, '\x80', true, 0, "", 0},
        {"list", {"list"}, '\x01', false, 0, "\\x01", kFloodBytes * 9 / 10},
        {"json list", {"--json", "list"}, '\x80', false, 0, "\\\\u0080", kFloodBytes * 9 / 5},
    };
    for (const FloodCase& c : cases) {
        SCOPED_TRACE(c.name);
        testing::ScriptServer server;
        if (c.greetingFloods) {
            server.Send(Flood("220", c.byte)).ExpectAnyLine().SendLine("250 hello");
        } else {
            UpToTheCommand(server, "220 ready\r\n").Send(Flood("250", c.byte));
        }
        server.Expect("QUIT").SendLine("221 bye").Close().Start();
        ASSERT_TRUE(server.IsListening());
        std::vector<std::string> arguments = {"-H", "127.0.0.1", "-p", std::to_string(server.Port()),
                                              "-t", "120", "--password-env", "PW"};
        arguments.insert(arguments.end(), c.command.begin(), c.command.end());
        EnvironmentChanges environment = MeasuredEnvironment();
        environment["PW"] = "pw";
        ChildResult run = RunToEnd(ADMIN_PATH, arguments, environment, std::chrono::seconds(150));
        EXPECT_EQ(run.exitCode, c.exitCode) << run.out.substr(0, 300) << run.err;
        EXPECT_GT(run.peakKilobytes, 0);
        EXPECT_LT(run.peakKilobytes, kMemoryBoundKilobytes);
        std::printf("peak memory of %s: %ld KiB\n", c.name, static_cast<long>(run.peakKilobytes));
        if (c.shownByte.empty()) {
            EXPECT_LT(run.out.size(), 1000u);
            continue;
        }
        std::size_t shown = 0;
        for (std::size_t at = run.out.find(c.shownByte); at != std::string::npos;
             at = run.out.find(c.shownByte, at + c.shownByte.size())) {
            ++shown;
        }
        EXPECT_GE(shown, c.shownAtLeast);
    }
}

// The budget of a whole dialogue stops a server that answers every step at the reply bound,
// and the reason names it in the user's language.
TEST(HostileReplies, TheDialoguesByteBudgetIsNamedInEnglish) {
    testing::ScriptServer server;
    server.Send(Flood("220", 'g')).ExpectAnyLine().Send(Flood("250", 'h')).Silence(5000);
    server.Start();
    ChildResult run = RunToEnd(ADMIN_PATH,
                               {"-H", "127.0.0.1", "-p", std::to_string(server.Port()), "-t", "60",
                                "--lang", "en", "probe"},
                               MeasuredEnvironment());
    EXPECT_EQ(run.exitCode, 2);
    EXPECT_THAT(run.out, HasSubstr("the dialogue received more than its bound of " +
                                   std::to_string(kMaxDialogueBytes) + " bytes"));
}

// A CR inside a line is shown, not dropped, in the lines and in the listing.
TEST(HostileReplies, ACarriageReturnInsideServerTextIsShownAsAnEscape) {
    for (const bool json : {false, true}) {
        testing::ScriptServer server;
        UpToTheCommand(server, "220 cr\rmid\r\n")
            .Send("250-al\rice\r\n250 1 account\r\n")
            .Expect("QUIT")
            .SendLine("221 bye")
            .Close()
            .Start();
        std::vector<std::string> arguments = {"-H", "127.0.0.1", "-p",
                                              std::to_string(server.Port()), "--password-env",
                                              "PW"};
        if (json) arguments.push_back("--json");
        arguments.push_back("list");
        EnvironmentChanges environment = CleanEnvironment({{"PW", "pw"}});
        ChildResult run = RunToEnd(ADMIN_PATH, arguments, environment);
        EXPECT_EQ(run.exitCode, 0) << run.out << run.err;
        const std::string escape = json ? "\\\\x0D" : "\\x0D";
        EXPECT_THAT(run.out, HasSubstr("cr" + escape + "mid"));
        EXPECT_THAT(run.out, HasSubstr("al" + escape + "ice"));
        EXPECT_THAT(run.out, Not(HasSubstr("crmid")));
        if (json) {
            EXPECT_THAT(run.out, HasSubstr("\"accounts\":[\"al\\\\x0Dice\"]"));
        }
    }
}

// A password file that is no regular file or too large is refused at once, before any
// connection: a FIFO without a writer does not hold the run.
TEST(PasswordFiles, AnythingButASmallRegularFileIsRefused) {
    testing::TempFolder folder;
    const std::string fifo = (folder.Path() / "fifo").string();
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    const std::string large = (folder.Path() / "large").string();
    std::ofstream(large) << std::string(kMaxPasswordFileBytes + 1, 'p');
    const std::string fits = (folder.Path() / "fits").string();
    std::ofstream(fits) << std::string(kMaxPasswordFileBytes, 'p');
    struct Case {
        std::string file;
        std::string message;
    };
    const std::string bound = std::to_string(kMaxPasswordFileBytes);
    for (const Case& c : {Case{fifo, "is not a regular file"}, Case{"/dev/zero", "is not a regular file"},
                          Case{folder.Path().string(), "is not a regular file"},
                          Case{large, "is larger than " + bound + " bytes"}}) {
        SCOPED_TRACE(c.file);
        ChildResult run = RunToEnd(ADMIN_PATH,
                                   {"-H", "127.0.0.1", "-p", "1", "-t", "2", "--lang", "en",
                                    "--password-file", c.file, "login"},
                                   CleanEnvironment(), std::chrono::seconds(10));
        EXPECT_EQ(run.exitCode, 64);
        EXPECT_THAT(run.err, HasSubstr("the admin password file " + c.file + " " + c.message));
    }
    // A file at the bound is read: the run goes on to the (refused) connect.
    ChildResult run = RunToEnd(ADMIN_PATH,
                               {"-H", "127.0.0.1", "-p", std::to_string(testing::UnusedLoopbackPort()),
                                "--lang", "en", "--password-file", fits, "login"},
                               CleanEnvironment(), std::chrono::seconds(10));
    EXPECT_EQ(run.exitCode, 2) << run.out << run.err;
}

}  // namespace
}  // namespace pelorin::testing
