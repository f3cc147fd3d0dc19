// The server's half of the dialogue in process: lines in, replies out, no sockets. Also what a
// change reports when the disk fails it before or after the point of no return.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "admin_dialogue.h"
#include "server/line_client.h"
#include "server/server_parts.h"

namespace pelorin::testing {
namespace {

using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::IsEmpty;

struct Exchange {
    std::string line;
    std::string reply;  // every reply line, CR LF included
    bool close = false;
};

struct Conversation {
    const char* what;
    std::vector<Exchange> exchanges;
};

// ADMN, the password and `keyword`: the start of every command.
std::vector<Exchange> Command(const std::string& keyword, const std::string& reply) {
    return {{"ADMN", "334 Admin password\r\n"},
            {Base64(ServerParts::kAdminPassword), "334 Command\r\n"},
            {Base64(keyword), reply}};
}

// The same on a fresh connection, after HELO.
std::vector<Exchange> LoggedIn(const std::string& keyword, const std::string& reply) {
    std::vector<Exchange> exchanges = {{"HELO console", "250 Hello\r\n"}};
    for (auto& exchange : Command(keyword, reply)) exchanges.push_back(exchange);
    return exchanges;
}

std::vector<Exchange> Join(std::initializer_list<std::vector<Exchange>> parts) {
    std::vector<Exchange> all;
    for (const auto& part : parts) all.insert(all.end(), part.begin(), part.end());
    return all;
}

// A fresh connection that logs in and adds the account `name`; `reply` answers its password.
Conversation Adding(const std::string& name, const std::string& reply) {
    return {"add", Join({LoggedIn("AUSR", "334 Account name\r\n"),
                         {{Base64(name), "334 Account password\r\n"}, {Base64("pw"), reply}}})};
}

constexpr char kUnconfirmed[] =
    "451 Local error: the change was made but the disk did not confirm it\r\n";

// Plays the exchanges on one connection; the outcome of each line must match.
void Play(ServerParts& parts, const Conversation& conversation) {
    auto shared = refserver::LogRateLimit::ForAllClients(refserver::LogRateLimit::Clock::now());
    refserver::ConnectionLog log(parts.log, shared, "127.0.0.1:1");
    refserver::AdminDialogue dialogue(parts.services, log);
    EXPECT_EQ(refserver::AdminDialogue::Greeting(), "220 pelorin-refserver ready\r\n");
    for (const auto& exchange : conversation.exchanges) {
        const refserver::LineOutcome outcome = dialogue.HandleLine(exchange.line);
        EXPECT_EQ(outcome.reply, exchange.reply) << conversation.what << ": " << exchange.line;
        EXPECT_EQ(outcome.close, exchange.close) << conversation.what << ": " << exchange.line;
    }
}

TEST(DialogueTable, EveryLineGetsItsReply) {
    const std::vector<Conversation> conversations = {
        {"plain lines",
         {{"NOOP", "250 OK\r\n"},
          {"ADMN", "503 Send HELO first\r\n"},
          {"ehlo console", "250 Hello\r\n"},
          {"RSET", "250 OK\r\n"},
          {"MAIL FROM:<a@b>", "500 Unknown command\r\n"},
          {"QUIT", "221 Bye\r\n", true}}},
        {"log in", LoggedIn("NONE", "250 Admin password accepted\r\n")},
        {"keywords in any case", LoggedIn("nOnE", "250 Admin password accepted\r\n")},
        {"add, then add again, then list",
         Join({LoggedIn("AUSR", "334 Account name\r\n"),
               {{Base64("alice"), "334 Account password\r\n"},
                {Base64("pw"), "250 Account alice added\r\n"}},
               Command("AUSR", "334 Account name\r\n"),
               {{Base64("alice"), "334 Account password\r\n"},
                {Base64("pw"), "550 Account already exists\r\n"}},
               Command("QUSR", "250-alice\r\n250 1 account\r\n"),
               Command("DUSR", "334 Account name\r\n"),
               {{Base64("alice"), "250 Account alice deleted\r\n"}}})},
        {"refused values",
         Join({LoggedIn("EUSR", "334 Account name\r\n"),
               {{Base64("nobody"), "334 Account password\r\n"},
                {Base64("pw"), "550 No such account\r\n"}},
               Command("AUSR", "334 Account name\r\n"),
               {{Base64("tab\tname"), "334 Account password\r\n"},
                {Base64("pw"), "553 Invalid account name\r\n"}},
               Command("APWD", "334 New admin password\r\n"),
               {{"", "554 Password refused: empty or holds a NUL byte\r\n"}},
               Command("VLOG", "334 Recipient address\r\n"),
               {{Base64("not an address"), "553 Invalid recipient address\r\n"}}})},
        {"bad lines go back to ADMN",
         Join({LoggedIn("XXXX", "502 Unknown command keyword\r\n"),
               {{"ADMN", "334 Admin password\r\n"}, {"QR==", "501 Invalid base64 line\r\n"}},
               Command("RSTA", "250 Restarting\r\n")})},
        {"three wrong passwords",
         {{"HELO x", "250 Hello\r\n"},
          {"ADMN", "334 Admin password\r\n"},
          {Base64("wrong"), "535 Wrong admin password\r\n"},
          {"ADMN", "334 Admin password\r\n"},
          {Base64("wrong"), "535 Wrong admin password\r\n"},
          {"ADMN", "334 Admin password\r\n"},
          {Base64("wrong"), "535 Wrong admin password, closing connection\r\n", true}}},
    };
    for (const auto& conversation : conversations) {
        ServerParts parts;
        Play(parts, conversation);
    }
}

// The server decodes with its own decoder: these values, every length of the last group
// included, must reach the store as the same bytes.
TEST(DialogueTable, BinaryValuesArriveByteForByte) {
    ServerParts parts;
    const std::vector<std::string> names = {
        "a", "ab", "abc", "abcd", "\xA4\xA4\xA4\xE5", std::string("\x80\xFF\x7E ~", 5)};
    for (const auto& name : names) {
        Play(parts, Adding(name, "250 Account " + name + " added\r\n"));
    }
    std::vector<std::string> expected = names;
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(parts.store.AccountNames(), expected);
}

// The folder sync after the rename fails: the change is on disk, so it is in memory too, and
// the reply says it was made.
TEST(FailureAfterRename, IsReportedAsMadeAndKeepsMemoryWithTheDisk) {
    bool failSync = false;
    ServerParts parts([&](int fd) { return !failSync && refserver::SyncFolderToDisk(fd); });
    failSync = true;
    Play(parts, Adding("alice", kUnconfirmed));
    Play(parts, {"new admin password", Join({LoggedIn("APWD", "334 New admin password\r\n"),
                                             {{Base64("second"), kUnconfirmed}}})});
    EXPECT_THAT(parts.store.AccountNames(), ElementsAre("alice"));
    EXPECT_TRUE(parts.store.AdminPasswordMatches("second"));

    refserver::AccountStore reloaded(*parts.folder);
    std::string error;
    ASSERT_TRUE(reloaded.Load(error)) << error;
    EXPECT_THAT(reloaded.AccountNames(), ElementsAre("alice"));
    EXPECT_TRUE(reloaded.AdminPasswordMatches("second"));
    EXPECT_THAT(parts.LogText(), HasSubstr("AUSR account=alice (made, unconfirmed: cannot sync"));

    // VLOG alike: the message is in the outbox, and the reply says so.
    const auto mailed =
        refserver::RunCommand(refserver::Keyword::kVlog, {"ops@example.test"}, parts.services);
    EXPECT_EQ(mailed.reply,
              "451 Local error: the log was written but the disk did not confirm it\r\n");
    const auto outbox = parts.folder->PathOf("outbox");
    ASSERT_TRUE(std::filesystem::exists(outbox));
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(outbox),
                            std::filesystem::directory_iterator()),
              1);
}

// A failure before the rename changes nothing, on disk or in memory, and says so. Here a
// leftover temporary file that is a link stands in the way: it is neither followed nor removed.
TEST(FailureBeforeRename, ChangesNothingAndLeavesAPlantedLinkAlone) {
    ServerParts parts;
    const auto victim = parts.work.Path() / "victim";
    parts.work.WriteFile("victim", "precious\n");
    std::filesystem::create_symlink(victim, parts.folder->PathOf("refserver.db.tmp"));
    const std::string before = ReadFileText(parts.store.FilePath());

    Play(parts, Adding("alice", "451 Local error: the change could not be saved\r\n"));
    EXPECT_THAT(parts.store.AccountNames(), IsEmpty());
    EXPECT_EQ(ReadFileText(parts.store.FilePath()), before);
    EXPECT_EQ(ReadFileText(victim), "precious\n");
    EXPECT_TRUE(std::filesystem::is_symlink(parts.folder->PathOf("refserver.db.tmp")));
    EXPECT_THAT(parts.LogText(), HasSubstr("not a regular file of ours"));

    // A stale temporary file of ours is removed, and the change goes through.
    std::filesystem::remove(parts.folder->PathOf("refserver.db.tmp"));
    parts.work.WriteFile("data/refserver.db.tmp", "half a store");
    Play(parts, Adding("alice", "250 Account alice added\r\n"));
    EXPECT_THAT(parts.store.AccountNames(), ElementsAre("alice"));
    EXPECT_FALSE(std::filesystem::exists(parts.folder->PathOf("refserver.db.tmp")));
}

}  // namespace
}  // namespace pelorin::testing
