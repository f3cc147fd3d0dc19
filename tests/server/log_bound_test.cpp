// The log is bounded: per connection in rate, on disk in size, and a standard error that
// nobody reads never stops the server.
#include <fcntl.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <limits.h>
#include <signal.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "log_rate_limit.h"
#include "server/refserver_fixture.h"
#include "server/server_parts.h"

namespace pelorin::testing {
namespace {

using ::testing::HasSubstr;
using ::testing::Not;
namespace fs = std::filesystem;

using LogBoundTest = RefServerTest;

int CountOf(const std::string& text, const std::string& what) {
    int count = 0;
    for (auto at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++count;
    return count;
}

// A HELO flood before login: the log grows by a few lines, not by what was sent.
TEST_F(LogBoundTest, AFloodBeforeLoginIsRateLimited) {
    ASSERT_TRUE(StartServer());
    const auto logFile = DataFolder() / "refserver.log";
    const auto before = fs::file_size(logFile);

    LineClient flooder = Connect();
    const std::string line = "HELO " + std::string(60, 'h');
    constexpr int kLines = 3000;
    std::string burst;
    for (int i = 0; i < kLines; ++i) burst += line + "\r\n";
    std::thread sender([&] { flooder.Send(burst); });
    for (int i = 0; i < kLines; ++i) ASSERT_EQ(flooder.ReadReply().code, 250) << i;
    sender.join();
    EXPECT_EQ(flooder.Ask("QUIT").code, 221);
    ASSERT_TRUE(Server().WaitForLog("log lines of this connection dropped by the log limit"));

    const std::string log = ReadFileText(logFile);
    const int logged = CountOf(log, "HELO hhhh");
    EXPECT_GE(logged, refserver::LogRateLimit::kBurstLines - 2);
    EXPECT_LE(logged, refserver::LogRateLimit::kBurstLines + 10);
    EXPECT_THAT(log, HasSubstr("log limit reached"));
    EXPECT_LT(fs::file_size(logFile) - before, burst.size() / 20);
    // Standard error carries the same lines, no more.
    EXPECT_EQ(CountOf(Server().Errors(), "HELO hhhh"), logged);
    // The administrator's commands are logged whatever the others did.
    ASSERT_EQ(Admin("AUSR", {"alice", "pw"}).Final().code, 250);
    EXPECT_TRUE(Server().WaitForLog("AUSR account=alice: 250"));
}

// Many short connections that never log in: their comings and goings share one limit.
TEST_F(LogBoundTest, ShortConnectionsShareOneLimit) {
    ASSERT_TRUE(StartServer());
    constexpr int kConnections = 400;
    for (int i = 0; i < kConnections; ++i) {
        LineClient client = Connect();
        ASSERT_EQ(client.Ask("QUIT").code, 221);
        client.Close();
    }
    ASSERT_TRUE(Server().WaitForLog("log limit reached for clients not logged in"));
    const std::string log = ReadFileText(DataFolder() / "refserver.log");
    EXPECT_LT(CountOf(log, "connected: 220") + CountOf(log, "disconnected: quit"),
              kConnections * 2);
    // What the administrator does is still written.
    ASSERT_EQ(Admin("AUSR", {"alice", "pw"}).Final().code, 250);
    EXPECT_TRUE(Server().WaitForLog("AUSR account=alice: 250"));
}

TEST(LogFile, IsCappedWithOneRotation) {
    constexpr std::size_t kCap = 4096;
    ServerParts parts(refserver::SyncFolderToDisk, -1, kCap);
    for (int i = 0; i < 500; ++i) parts.log.Write("-", "entry " + std::to_string(i));
    const auto current = parts.folder->PathOf("refserver.log");
    const auto previous = parts.folder->PathOf("refserver.log.1");
    EXPECT_LE(fs::file_size(current), kCap);
    EXPECT_LE(fs::file_size(previous), kCap);
    EXPECT_GT(fs::file_size(previous), kCap / 2);
    std::size_t files = 0;
    for ([[maybe_unused]] const auto& entry : fs::directory_iterator(parts.folder->Path())) ++files;
    EXPECT_EQ(files, 3u);  // the store and the two logs
    EXPECT_THAT(ReadFileText(current), HasSubstr("entry 499\n"));
    EXPECT_THAT(ReadFileText(current), HasSubstr("log full (4096 bytes)"));
    // What VLOG mails reaches back into the previous file when the current one is short.
    const std::string tail = parts.log.Tail(2 * kCap);
    EXPECT_THAT(tail, HasSubstr("entry 499\n"));
    EXPECT_THAT(tail,
                HasSubstr(ReadFileText(previous).substr(ReadFileText(previous).find('\n') + 1)));
    // An entry is one line whatever a client sends.
    parts.log.Write("-", std::string(5000, 'x'));
    EXPECT_THAT(ReadFileText(current), HasSubstr(std::string(1024, 'x') + " [cut]\n"));
}

// Standard error is a pipe that nobody reads: writing goes on, lines are dropped and counted,
// and the count is written once the pipe takes lines again.
TEST(StderrMirror, AStalledPipeNeverBlocks) {
    int ends[2];
    ASSERT_EQ(::pipe2(ends, O_CLOEXEC), 0);
    ServerParts parts(refserver::SyncFolderToDisk, ends[1]);
    const std::string entry(200, 'e');
    for (int i = 0; i < 2000; ++i) parts.log.Write("-", entry);  // far beyond a pipe's 64 KiB
    EXPECT_GT(parts.log.MirrorDropped(), 0u);
    EXPECT_THAT(parts.LogText(), HasSubstr("standard error does not take the log"));
    // The shared description is left blocking: only the server's own copy is non-blocking.
    EXPECT_EQ(::fcntl(ends[1], F_GETFL) & O_NONBLOCK, 0);

    ::fcntl(ends[0], F_SETFL, O_NONBLOCK);
    char buffer[65536];
    std::string drained;
    for (ssize_t n; (n = ::read(ends[0], buffer, sizeof buffer)) > 0;) drained.append(buffer, n);
    parts.log.Write("-", "after the stall");
    drained.clear();
    for (ssize_t n; (n = ::read(ends[0], buffer, sizeof buffer)) > 0;) drained.append(buffer, n);
    EXPECT_THAT(drained, HasSubstr("log lines were dropped: standard error did not take them"));
    EXPECT_THAT(drained, HasSubstr("after the stall"));
    EXPECT_EQ(parts.log.MirrorDropped(), 0u);
    EXPECT_THAT(parts.LogText(), HasSubstr("standard error takes the log again"));
    ::close(ends[0]);
    ::close(ends[1]);
}

// The whole server with such a standard error keeps serving after filling it.
TEST_F(LogBoundTest, AServerWhoseStandardErrorNobodyReadsKeepsServing) {
    int ends[2];
    ASSERT_EQ(::pipe2(ends, O_CLOEXEC), 0);
    RefServerProcess process(Work());
    ASSERT_TRUE(
        process.StartWithErrorFd({"--listen", "127.0.0.1:0", "--data", DataFolder().string(),
                                  "--admin-password-file", PasswordFile().string()},
                                 ends[1], DataFolder()))
        << process.Errors();
    ::close(ends[1]);
    // Refused recipients are logged whatever the limits (the administrator asked), each entry
    // cut at 1 KiB: together far more than the pipe holds.
    LineClient client;
    ASSERT_TRUE(client.Connect(process.Host(), process.Port()));
    ASSERT_EQ(client.ReadReply().code, 220);
    ASSERT_EQ(client.Ask("HELO x").code, 250);
    const std::string recipient(1000, '\xFF');
    for (int i = 0; i < 100; ++i) {
        ASSERT_EQ(client.Ask("ADMN").code, 334);
        ASSERT_EQ(client.Ask(Base64(kAdminPassword)).code, 334);
        ASSERT_EQ(client.Ask(Base64("VLOG")).code, 334);
        ASSERT_EQ(client.Ask(Base64(recipient)).code, 553);
    }
    EXPECT_EQ(RunAdminCommand(process.Host(), process.Port(), kAdminPassword, "NONE").Final().code,
              250);
    EXPECT_THAT(process.Errors(), HasSubstr("standard error does not take the log"));
    EXPECT_EQ(process.Stop(SIGTERM), 0);
    ::close(ends[0]);
}

}  // namespace
}  // namespace pelorin::testing
