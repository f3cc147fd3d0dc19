// Every line the log holds counts against its budget, the notes about the budget included;
// the administrator's lines outlast any flood; standard error gets the log's lines, no more.
#include <fcntl.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "admin_commands.h"
#include "log_rate_limit.h"
#include "server/server_parts.h"

namespace pelorin::testing {
namespace {

using ::testing::HasSubstr;
using ::testing::Not;
namespace fs = std::filesystem;

int LinesOf(const std::string& text) {
    return static_cast<int>(std::count(text.begin(), text.end(), '\n'));
}

// Connections that each send more lines than their own limit: the note each would add is under
// the limit shared by everything not logged in, like their other lines.
TEST(LogBudget, NotesAboutTheLimitCountAgainstIt) {
    ServerParts parts;
    const int before = LinesOf(parts.LogText());
    auto shared = refserver::LogRateLimit::ForAllClients(refserver::LogRateLimit::Clock::now());
    constexpr int kConnections = 40;
    for (int c = 0; c < kConnections; ++c) {
        refserver::ConnectionLog log(parts.log, shared, "127.0.0.2:" + std::to_string(1000 + c));
        for (int i = 0; i < refserver::LogRateLimit::kBurstLines + 5; ++i) log.Write("NOOP: 250");
        log.WriteLast("disconnected: peer closed");
    }
    const std::string text = parts.LogText();
    // Written within milliseconds: the shared burst, and a line or two it earned meanwhile.
    EXPECT_LE(LinesOf(text) - before, refserver::LogRateLimit::kSharedBurstLines + 2);
    EXPECT_THAT(text, HasSubstr("log limit reached for clients not logged in"));
    // One connection alone gets its own note, within its own allowance.
    ServerParts alone;
    const int beforeOne = LinesOf(alone.LogText());
    auto unused = refserver::LogRateLimit::ForAllClients(refserver::LogRateLimit::Clock::now());
    {
        refserver::ConnectionLog log(alone.log, unused, "127.0.0.3:1");
        for (int i = 0; i < 100; ++i) log.Write("NOOP: 250");
    }
    const std::string one = alone.LogText();
    EXPECT_EQ(LinesOf(one) - beforeOne, refserver::LogRateLimit::kBurstLines);
    EXPECT_THAT(one, HasSubstr("log limit reached (20 lines"));
}

TEST(LogBudget, StandardErrorGetsTheLogsLinesAndNoMore) {
    TempFolder mirrorFolder;
    const auto mirrorPath = mirrorFolder.Path() / "stderr";
    refserver::UniqueFd mirror(::open(mirrorPath.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0600));
    constexpr std::size_t kCap = 4096;
    ServerParts parts(refserver::SyncFolderToDisk, mirror.Get(), kCap);
    // Enough for one rotation, not two: both files together hold every line.
    for (int i = 0; i < 150; ++i) parts.log.Write("-", "entry " + std::to_string(i));
    const std::string files = ReadFileText(parts.folder->PathOf("refserver.log.1")) +
                              ReadFileText(parts.folder->PathOf("refserver.log"));
    ASSERT_THAT(files, HasSubstr("log full"));
    EXPECT_EQ(ReadFileText(mirrorPath), files);
}

// A flood rotates the log many times over; the administrator's change is still in what VLOG
// mails, before the end of the log.
TEST(LogBudget, TheAdministratorsLinesOutlastAFlood) {
    constexpr std::size_t kCap = 4096;
    ServerParts parts(refserver::SyncFolderToDisk, -1, kCap);
    auto shared = refserver::LogRateLimit::ForAllClients(refserver::LogRateLimit::Clock::now());
    {
        refserver::ConnectionLog admin(parts.log, shared, "127.0.0.1:5000");
        admin.Write("connected: 220");
        admin.MarkLoggedIn();
        admin.WriteAlways("AUSR account=alice: 250");
    }
    for (int i = 0; i < 1000; ++i) parts.log.Write("127.0.0.9:1", "flood " + std::to_string(i));
    const std::string logs = ReadFileText(parts.folder->PathOf("refserver.log.1")) +
                             ReadFileText(parts.folder->PathOf("refserver.log"));
    ASSERT_THAT(logs, Not(HasSubstr("AUSR account=alice")));

    const std::string mailed = parts.log.MailText(512 * 1024);
    const auto change = mailed.find("AUSR account=alice: 250");
    ASSERT_NE(change, std::string::npos);
    EXPECT_LT(change, mailed.find("flood 999"));
    // The client's lines before the login are the flood's kind: not kept apart.
    EXPECT_THAT(mailed, Not(HasSubstr("127.0.0.1:5000 connected: 220")));

    // And through the command itself.
    const auto result =
        refserver::RunCommand(refserver::Keyword::kVlog, {"admin@example.test"}, parts.services);
    ASSERT_EQ(result.reply, "250 Log mailed to admin@example.test\r\n");
    std::string message;
    for (const auto& entry : fs::directory_iterator(parts.folder->PathOf("outbox"))) {
        message = ReadFileText(entry.path());
    }
    EXPECT_THAT(message, HasSubstr("AUSR account=alice: 250"));
}

}  // namespace
}  // namespace pelorin::testing
