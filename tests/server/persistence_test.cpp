// The data outlives the process, a restart command and a crash.
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <signal.h>

#include <atomic>
#include <filesystem>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "server/refserver_fixture.h"

namespace pelorin::testing {
namespace {

using ::testing::ElementsAre;
using ::testing::HasSubstr;

class PersistenceTest : public RefServerTest {
protected:
    std::filesystem::path StoreFile() const { return DataFolder() / "refserver.db"; }

    // Logs in on a fresh connection and sends RSTA; returns the connection after its 250.
    LineClient RequestRestart(const std::string& password) {
        LineClient client = Connect();
        EXPECT_EQ(client.Ask("HELO x").code, 250);
        EXPECT_EQ(client.Ask("ADMN").code, 334);
        EXPECT_EQ(client.Ask(Base64(password)).code, 334);
        EXPECT_EQ(client.Ask(Base64("RSTA")).code, 250);
        return client;
    }
};

TEST_F(PersistenceTest, ChangesSurviveARestartOfTheProcess) {
    ASSERT_TRUE(StartServer());
    ASSERT_EQ(Admin("AUSR", {"alice", "a1"}).Final().code, 250);
    ASSERT_EQ(Admin("AUSR", {"bob", "b1"}).Final().code, 250);
    ASSERT_EQ(Admin("DUSR", {"bob"}).Final().code, 250);
    ASSERT_EQ(Admin("APWD", {"second admin"}).Final().code, 250);
    ASSERT_EQ(StopServer(SIGTERM), 0);

    // An existing data folder keeps its admin password whatever the file now says.
    WritePasswordFile("ignored\n");
    ASSERT_TRUE(StartServer());
    EXPECT_THAT(Accounts("second admin"), ElementsAre("alice"));
    EXPECT_EQ(Admin("NONE").Final().code, 535);
    EXPECT_EQ(Admin("NONE", {}, "ignored").Final().code, 535);
    EXPECT_THAT(Server().Errors(), HasSubstr("--admin-password-file ignored"));
}

TEST_F(PersistenceTest, RestartCommandClosesEveryConnectionAndComesBackWithTheData) {
    ASSERT_TRUE(StartServer());
    ASSERT_EQ(Admin("AUSR", {"alice", "a1"}).Final().code, 250);
    ASSERT_EQ(Admin("APWD", {"second admin"}).Final().code, 250);
    LineClient bystander = Connect();
    ASSERT_EQ(bystander.Ask("HELO x").code, 250);

    LineClient requester = RequestRestart("second admin");
    EXPECT_EQ(requester.Ask("QUIT").code, 221);
    EXPECT_TRUE(requester.WaitForClose());
    requester.Close();  // as the console does once the server has hung up
    const Reply notice = bystander.ReadReply();
    EXPECT_EQ(notice.code, 421);
    EXPECT_TRUE(bystander.WaitForClose());

    ASSERT_TRUE(Server().WaitForLog("restarted, listening on"));
    EXPECT_THAT(Accounts("second admin"), ElementsAre("alice"));
    EXPECT_THAT(Server().Errors(), HasSubstr("data reloaded: 1 accounts"));
}

// The restart reads the data file again: a file put back behind the server's back shows.
// The requester here never says QUIT; the restart still comes, a little later.
TEST_F(PersistenceTest, RestartCommandReloadsTheDataFile) {
    ASSERT_TRUE(StartServer());
    ASSERT_EQ(Admin("AUSR", {"kept", "pw"}).Final().code, 250);
    const std::filesystem::path saved = Work() / "saved.db";
    std::filesystem::copy_file(StoreFile(), saved);
    ASSERT_EQ(Admin("AUSR", {"dropped", "pw"}).Final().code, 250);
    std::filesystem::copy_file(saved, StoreFile(),
                               std::filesystem::copy_options::overwrite_existing);

    LineClient requester = RequestRestart(kAdminPassword);
    EXPECT_EQ(requester.ReadReply().code, 421);
    EXPECT_TRUE(requester.WaitForClose());
    ASSERT_TRUE(Server().WaitForLog("restarted, listening on"));
    EXPECT_THAT(Accounts(), ElementsAre("kept"));
}

TEST_F(PersistenceTest, ADamagedDataFileIsRefusedAtStart) {
    ASSERT_TRUE(StartServer());
    ASSERT_EQ(Admin("AUSR", {"alice", "pw"}).Final().code, 250);
    ASSERT_EQ(StopServer(SIGTERM), 0);
    std::filesystem::resize_file(StoreFile(), std::filesystem::file_size(StoreFile()) - 3);

    const ProcessResult run =
        RunRefServer(Work(), {"--listen", "127.0.0.1:0", "--data", DataFolder().string()});
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_THAT(run.errors, HasSubstr("damaged"));
}

// SIGKILL in the middle of a burst of AUSR commands from several clients: afterwards every
// account whose 250 arrived is there, and the data file loads (a torn file would not).
TEST_F(PersistenceTest, EveryAcknowledgedAccountSurvivesAKill) {
    ASSERT_TRUE(StartServer());
    constexpr int kClients = 4;
    constexpr int kAcknowledgedBeforeKill = 12;

    std::mutex guard;
    std::set<std::string> acknowledged;
    std::set<std::string> attempted;
    std::atomic<int> acknowledgedCount{0};
    std::atomic<int> interrupted{0};
    const std::string host = Server().Host();
    const unsigned short port = Server().Port();

    std::vector<std::thread> clients;
    for (int c = 0; c < kClients; ++c) {
        clients.emplace_back([&, c] {
            for (int i = 0;; ++i) {
                const std::string name = "user" + std::to_string(c) + "-" + std::to_string(i);
                {
                    std::lock_guard<std::mutex> lock(guard);
                    attempted.insert(name);
                }
                const CommandRun run =
                    RunAdminCommand(host, port, kAdminPassword, "AUSR", {name, "pw-" + name});
                if (run.replies.empty() || run.Final().code != 250) break;
                std::lock_guard<std::mutex> lock(guard);
                acknowledged.insert(name);
                ++acknowledgedCount;
            }
            ++interrupted;
        });
    }
    while (acknowledgedCount < kAcknowledgedBeforeKill && interrupted == 0) {
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    EXPECT_EQ(interrupted, 0) << "a client stopped before the kill";
    EXPECT_EQ(StopServer(SIGKILL), 128 + SIGKILL);
    for (auto& client : clients) client.join();

    ASSERT_GE(acknowledged.size(), static_cast<std::size_t>(kAcknowledgedBeforeKill));
    ASSERT_TRUE(StartServer());
    const std::vector<std::string> listed = Accounts();
    const std::set<std::string> present(listed.begin(), listed.end());
    for (const auto& name : acknowledged) EXPECT_TRUE(present.count(name)) << name;
    // What is there beyond that was at least sent (its 250 was lost to the kill).
    for (const auto& name : present) EXPECT_TRUE(attempted.count(name)) << name;
    EXPECT_LE(present.size(), acknowledged.size() + kClients);
}

}  // namespace
}  // namespace pelorin::testing
