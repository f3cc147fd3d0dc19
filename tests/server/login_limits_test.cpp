// Clients that never log in cannot keep the administrator out: the login time-out closes them
// whatever they send, one address holds only so many places, and a newcomer takes the place of
// one that has waited too long.
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <fcntl.h>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "server.h"
#include "server/refserver_fixture.h"
#include "server/server_parts.h"

namespace pelorin::testing {
namespace {

using ::testing::HasSubstr;
using namespace std::chrono_literals;

using LoginLimitsTest = RefServerTest;

// Connections that keep saying NOOP (so the idle time-out never closes them) until the server
// closes each; the last reply each one got.
std::vector<std::string> KeepSayingNoop(std::vector<LineClient>& clients) {
    std::vector<std::string> last(clients.size());
    std::vector<bool> open(clients.size(), true);
    const auto limit = std::chrono::steady_clock::now() + 20s;
    while (std::chrono::steady_clock::now() < limit &&
           std::find(open.begin(), open.end(), true) != open.end()) {
        for (std::size_t i = 0; i < clients.size(); ++i) {
            if (!open[i]) continue;
            const Reply reply = clients[i].Ask("NOOP");
            if (reply.code != 250) {
                last[i] = reply.Last();
                open[i] = false;
            }
        }
        std::this_thread::sleep_for(100ms);
    }
    return last;
}

TEST_F(LoginLimitsTest, IdleNoopClientsAreClosedAndTheAdministratorGetsIn) {
    ASSERT_TRUE(StartServer({"--max-clients", "4", "--login-timeout", "2"}));
    std::vector<LineClient> idlers(4);
    for (auto& idler : idlers) {
        ASSERT_TRUE(idler.Connect(Server().Host(), Server().Port(), "127.0.0.2"));
        ASSERT_EQ(idler.ReadReply().code, 220);
        ASSERT_EQ(idler.Ask("HELO idler").code, 250);
    }
    std::vector<std::string> lastReplies;
    std::thread noop([&] { lastReplies = KeepSayingNoop(idlers); });

    // Every place is taken by a connection that is still within its time: the administrator
    // is turned away at first, and let in once the login time-out has closed them.
    const auto start = std::chrono::steady_clock::now();
    int refused = 0;
    int code = 0;
    while (code != 250 && std::chrono::steady_clock::now() - start < 15s) {
        code = Admin("NONE").Final().code;
        if (code == 421) ++refused;
        if (code != 250) std::this_thread::sleep_for(200ms);
    }
    noop.join();
    EXPECT_EQ(code, 250);
    EXPECT_GE(refused, 1);
    EXPECT_LT(std::chrono::steady_clock::now() - start, 10s);
    for (const auto& last : lastReplies) EXPECT_EQ(last, "421 Login time-out, closing connection");
    EXPECT_TRUE(Server().WaitForLog("disconnected: login time-out", 4));

    // A connection that has logged in stays past the login time-out (the idle one applies).
    LineClient admin = Connect();
    ASSERT_EQ(admin.Ask("HELO x").code, 250);
    ASSERT_EQ(admin.Ask("ADMN").code, 334);
    ASSERT_EQ(admin.Ask(Base64(kAdminPassword)).code, 334);
    ASSERT_EQ(admin.Ask(Base64("NONE")).code, 250);
    for (int i = 0; i < 6; ++i) {
        std::this_thread::sleep_for(500ms);
        ASSERT_EQ(admin.Ask("NOOP").code, 250) << i;
    }
}

TEST_F(LoginLimitsTest, OneAddressHoldsOnlySoManyPlaces) {
    ASSERT_TRUE(StartServer());
    std::vector<LineClient> held(refserver::Server::kMaxWaitingPerAddress);
    for (auto& client : held) {
        ASSERT_TRUE(client.Connect(Server().Host(), Server().Port(), "127.0.0.2"));
        ASSERT_EQ(client.ReadReply().code, 220);
    }
    LineClient extra;
    ASSERT_TRUE(extra.Connect(Server().Host(), Server().Port(), "127.0.0.2"));
    EXPECT_EQ(extra.ReadReply().Last(),
              "421 Too many connections from your address, try again later");
    EXPECT_TRUE(extra.WaitForClose());
    EXPECT_EQ(Admin("NONE").Final().code, 250);  // from 127.0.0.1
    EXPECT_THAT(Server().Errors(), HasSubstr("refused: Too many connections from your address"));
}

// The server in this process, so that the wait before a place is taken over can be short.
class DisplacementTest : public ::testing::Test {
protected:
    void SetUp() override {
        options.listenHost = "127.0.0.1";
        options.listenPort = "0";
        options.maxClients = 3;
        options.displaceAfter = 300ms;
        server = std::make_unique<refserver::Server>(options, parts.services);
        std::string error;
        ASSERT_TRUE(server->Start(error)) << error;
        const std::string bound = server->BoundName();
        port = static_cast<unsigned short>(std::stoi(bound.substr(bound.rfind(':') + 1)));
        ASSERT_EQ(::pipe2(stop, O_CLOEXEC), 0);
        serving = std::thread([this] { server->Run(stop[0]); });
    }
    void TearDown() override {
        const char byte = 15;  // SIGTERM's number, as the signal pipe would carry it
        EXPECT_EQ(::write(stop[1], &byte, 1), 1);
        serving.join();
        ::close(stop[0]);
        ::close(stop[1]);
    }

    ServerParts parts;
    refserver::ServerOptions options;
    std::unique_ptr<refserver::Server> server;
    unsigned short port = 0;
    int stop[2] = {-1, -1};
    std::thread serving;
};

TEST_F(DisplacementTest, ANewcomerTakesThePlaceOfTheLongestWaiter) {
    std::vector<LineClient> waiting(3);
    for (auto& client : waiting) {
        ASSERT_TRUE(client.Connect("127.0.0.1", port, "127.0.0.2"));
        ASSERT_EQ(client.ReadReply().code, 220);
        std::this_thread::sleep_for(20ms);  // the first is the oldest
    }
    // While they are all fresh, a newcomer is turned away.
    LineClient early;
    ASSERT_TRUE(early.Connect("127.0.0.1", port));
    EXPECT_EQ(early.ReadReply().Last(), "421 Too many connections, try again later");

    std::this_thread::sleep_for(400ms);
    const CommandRun run = RunAdminCommand("127.0.0.1", port, ServerParts::kAdminPassword, "NONE");
    EXPECT_EQ(run.Final().code, 250);
    EXPECT_EQ(waiting[0].ReadReply().Last(),
              "421 Too many connections, closing the oldest one not logged in");
    EXPECT_TRUE(waiting[0].WaitForClose());
    EXPECT_EQ(waiting[1].Ask("NOOP").code, 250);
    EXPECT_EQ(waiting[2].Ask("NOOP").code, 250);
}

}  // namespace
}  // namespace pelorin::testing
