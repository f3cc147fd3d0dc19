// Clients that never log in cannot keep the administrator out: the login time-out closes them
// whatever they send, and a newcomer takes the place of the longest waiter of the address that
// holds most places, however young that waiter is.
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <fcntl.h>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "server.h"
#include "server/refserver_fixture.h"
#include "server/server_parts.h"

namespace pelorin::testing {
namespace {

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

TEST_F(LoginLimitsTest, IdleNoopClientsGiveWayAndAreClosedAtTheLoginTimeOut) {
    ASSERT_TRUE(StartServer({"--max-clients", "4", "--login-timeout", "2"}));
    std::vector<LineClient> idlers(4);
    for (auto& idler : idlers) {
        ASSERT_TRUE(idler.Connect(Server().Host(), Server().Port(), "127.0.0.2"));
        ASSERT_EQ(idler.ReadReply().code, 220);
        ASSERT_EQ(idler.Ask("HELO idler").code, 250);
    }
    std::vector<std::string> lastReplies;
    std::thread noop([&] { lastReplies = KeepSayingNoop(idlers); });

    // Every place is taken by a connection that is still within its time, all fresh: the
    // administrator still gets in at once, in the place of the oldest of them.
    EXPECT_EQ(Admin("NONE").Final().code, 250);
    noop.join();
    EXPECT_EQ(lastReplies[0], "421 Too many connections, closing the oldest one not logged in");
    for (std::size_t i = 1; i < lastReplies.size(); ++i) {
        EXPECT_EQ(lastReplies[i], "421 Login time-out, closing connection") << i;
    }
    EXPECT_TRUE(Server().WaitForLog("disconnected: login time-out", 3));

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

// Guessers from the administrator's own address and another, each trying three passwords a
// connection as fast as it is answered: each guess still gets 535 and the third closes the
// connection, failures past the first few are held, and the administrator gets in.
TEST_F(LoginLimitsTest, GuessersAreHeldAndTheAdministratorGetsIn) {
    ASSERT_TRUE(StartServer());
    std::atomic<bool> stopping{false};
    std::atomic<int> guesses{0};
    std::vector<std::string> unexpected;
    std::mutex unexpectedLock;
    std::vector<std::thread> guessers;
    for (const std::string source : {"127.0.0.1", "127.0.0.1", "127.0.0.2", "127.0.0.2"}) {
        guessers.emplace_back([&, source] {
            while (!stopping) {
                LineClient guesser;
                if (!guesser.Connect(Server().Host(), Server().Port(), source)) continue;
                std::vector<std::string> got = {guesser.ReadReply().Last(),
                                                guesser.Ask("HELO guesser").Last()};
                for (int i = 0; i < 3 && !stopping; ++i) {
                    got.push_back(guesser.Ask("ADMN").Last());
                    got.push_back(guesser.Ask(Base64("guess " + std::to_string(i))).Last());
                    ++guesses;
                }
                const std::vector<std::string> expected = {
                    "220 pelorin-refserver ready", "250 Hello", "334 Admin password",
                    "535 Wrong admin password", "334 Admin password", "535 Wrong admin password",
                    "334 Admin password", "535 Wrong admin password, closing connection"};
                const bool closed = got.size() == expected.size() && guesser.WaitForClose();
                if (!stopping && (got != expected || !closed)) {
                    const std::lock_guard lock(unexpectedLock);
                    unexpected.push_back(got.back());
                }
            }
        });
    }
    EXPECT_TRUE(Server().WaitForLog("password check held"));
    for (int i = 0; i < 3; ++i) EXPECT_EQ(Admin("NONE").Final().code, 250) << i;
    stopping = true;
    for (auto& guesser : guessers) guesser.join();
    EXPECT_THAT(unexpected, ::testing::IsEmpty());
    EXPECT_GE(guesses, 8);
}

// The server in this process, so that its limits can be small.
class DisplacementTest : public ::testing::Test {
protected:
    void SetUp() override {
        options.listenHost = "127.0.0.1";
        options.listenPort = "0";
        options.maxClients = 6;
        options.maxWaitingPerAddress = 3;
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

    LineClient Waiter(const std::string& from) {
        LineClient client;
        EXPECT_TRUE(client.Connect("127.0.0.1", port, from));
        EXPECT_EQ(client.ReadReply().code, 220);
        return client;
    }

    ServerParts parts;
    refserver::ServerOptions options;
    std::unique_ptr<refserver::Server> server;
    unsigned short port = 0;
    int stop[2] = {-1, -1};
    std::thread serving;
};


// One address that holds its share makes room for its own newcomer; the other address's
// waiters keep their places, even the oldest.
TEST_F(DisplacementTest, AFullAddressGivesWayToItsOwnNewcomer) {
    LineClient other = Waiter("127.0.0.3");
    std::vector<LineClient> waiting;
    for (int i = 0; i < options.maxWaitingPerAddress; ++i) waiting.push_back(Waiter("127.0.0.2"));
    LineClient newcomer = Waiter("127.0.0.2");
    EXPECT_EQ(waiting[0].ReadReply().Last(),
              "421 Too many connections, closing the oldest one not logged in");
    EXPECT_TRUE(waiting[0].WaitForClose());
    for (std::size_t i = 1; i < waiting.size(); ++i) EXPECT_EQ(waiting[i].Ask("NOOP").code, 250);
    EXPECT_EQ(newcomer.Ask("NOOP").code, 250);
    EXPECT_EQ(other.Ask("NOOP").code, 250);
}

// Every place taken by fresh waiters: the administrator, from an address of its own, takes the
// place of the oldest waiter of the address that holds most.
TEST_F(DisplacementTest, ANewcomerTakesAPlaceFromTheAddressThatHoldsMost) {
    LineClient oldest = Waiter("127.0.0.3");
    std::vector<LineClient> waiting;
    for (int i = 0; i < 3; ++i) waiting.push_back(Waiter("127.0.0.2"));
    waiting.push_back(Waiter("127.0.0.4"));
    waiting.push_back(Waiter("127.0.0.4"));
    const CommandRun run = RunAdminCommand("127.0.0.1", port, ServerParts::kAdminPassword, "NONE");
    EXPECT_EQ(run.Final().code, 250);
    EXPECT_EQ(waiting[0].ReadReply().Last(),
              "421 Too many connections, closing the oldest one not logged in");
    EXPECT_EQ(oldest.Ask("NOOP").code, 250);
    for (std::size_t i = 1; i < waiting.size(); ++i) EXPECT_EQ(waiting[i].Ask("NOOP").code, 250);
}

// Clients that close and reconnect as fast as they can, more than the places, never keep the
// administrator out. (Churn from his own address is the policy test's and the attack bench's:
// here its timing would decide which waiter is oldest.)
TEST_F(DisplacementTest, ChurnDoesNotKeepTheAdministratorOut) {
    std::atomic<bool> stopping{false};
    std::vector<std::thread> churners;
    const std::vector<std::string> sources = {"127.0.0.2", "127.0.0.2", "127.0.0.2", "127.0.0.2",
                                              "127.0.0.3", "127.0.0.3", "127.0.0.3", "127.0.0.3"};
    std::atomic<int> connects{0};
    for (const auto& source : sources) {
        churners.emplace_back([&, source] {
            while (!stopping) {
                LineClient churner;
                if (churner.Connect("127.0.0.1", port, source) &&
                    churner.ReadReply(1000ms).code == 220) {
                    ++connects;
                    churner.Ask("HELO churn");
                }
            }
        });
    }
    while (connects < 50) std::this_thread::sleep_for(5ms);
    for (int i = 0; i < 10; ++i) {
        const CommandRun run =
            RunAdminCommand("127.0.0.1", port, ServerParts::kAdminPassword, "NONE");
        EXPECT_EQ(run.Final().code, 250) << i << ": " << run.Final().Last();
    }
    stopping = true;
    for (auto& churner : churners) churner.join();
}

}  // namespace
}  // namespace pelorin::testing
