// The project's own protocol client against the reference server: what the console will see.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "protocol/admin_session.h"
#include "protocol/session_sink.h"
#include "support/password_owner.h"
#include "support/recording_sink.h"
#include "server/refserver_fixture.h"

namespace pelorin::testing {
namespace {

using ::testing::Contains;
using ::testing::ElementsAre;

// Starts a reference server before each test and drives it through the real AdminSession, as the
// console does.
class AdminSessionTest : public RefServerTest {
protected:
    void SetUp() override {
        RefServerTest::SetUp();
        // ASSERT inside SetUp stops the test before its body when the server fails to start.
        ASSERT_TRUE(StartServer());
    }

    // Runs one command as the console does and, when it went through, waits for the server
    // to hang up.
    RecordingSink RunSession(const std::string& password, const std::string& command,
                             const std::string& firstArg = {}, const std::string& secondArg = {}) {
        RecordingSink sink;
        const auto session = AdminSession::Create(&sink);
        // The observer receives the password outcome: a refusal empties it and a successful login
        // stores the password that was used.
        session->SetObserver(&stored);
        EXPECT_TRUE(
            session->Run(Server().Host(), Server().Port(), password, command, firstArg, secondArg));
        // After a refusal the client leaves the connection open: nothing to wait for.
        const bool finished =
            std::find(sink.events.begin(), sink.events.end(), "完成！") != sink.events.end();
        // Bounded to 100 delivery rounds, so a missing disconnect fails the caller's checks
        // instead of hanging the test.
        for (int i = 0; finished && i < 100 && !sink.Has("<OnDisconnected>"); ++i) {
            session->DeliverNotifications(50);
        }
        return sink;
    }

    PasswordOwner stored;
};

TEST_F(AdminSessionTest, AddsAnAccountWithAUtf8NameThatArrivesInCodePage950) {
    const RecordingSink sink = RunSession(kAdminPassword, "AUSR", "中文", "密碼");
    EXPECT_THAT(sink.events, Contains("|||250 Account 中文 added"));
    EXPECT_THAT(sink.events, Contains("完成！"));
    EXPECT_TRUE(sink.Has("<OnDisconnected>"));
    // The sink echoes the name as it was given, but the server's account list holds it in code
    // page 950 bytes, so the client converted it before sending.
    EXPECT_THAT(Accounts(), ElementsAre("\xA4\xA4\xA4\xE5"));
}

TEST_F(AdminSessionTest, ListsTheAccounts) {
    // Accounts are seeded through the raw line client, so only the listing goes through
    // AdminSession.
    ASSERT_EQ(Admin("AUSR", {"alice", "pw"}).Final().code, 250);
    ASSERT_EQ(Admin("AUSR", {"bob", "pw"}).Final().code, 250);
    // The keyword is given in lower case, which the server accepts as well.
    const RecordingSink sink = RunSession(kAdminPassword, "qusr");
    const std::vector<std::string> expected = {"|||250-alice", "|||250-bob", "|||250 2 accounts"};
    for (const auto& line : expected) EXPECT_THAT(sink.events, Contains(line));
    EXPECT_THAT(sink.events, Contains("完成！"));
}

TEST_F(AdminSessionTest, ARefusedPasswordEmptiesTheStoredOne) {
    stored.Set("remembered");
    const RecordingSink sink = RunSession("wrong", "NONE");
    EXPECT_THAT(sink.events, Contains("|||535 Wrong admin password"));
    // The server's 535 reply and the client's own error event are both recorded.
    EXPECT_THAT(sink.events, Contains("ERR-無效的回應(帳號錯誤),期望的回應為334"));
    EXPECT_EQ(stored.Get(), "");

    // A second session on the same fixture shows that a successful login fills the emptied
    // observer again.
    const RecordingSink login = RunSession(kAdminPassword, "NONE");
    EXPECT_THAT(login.events, Contains("完成！"));
    EXPECT_EQ(stored.Get(), kAdminPassword);
}

TEST_F(AdminSessionTest, TheProbeIsAnsweredWithoutLoggingIn) {
    // An empty password suffices because the probe is answered with 221 before any login is asked
    // for.
    const RecordingSink sink = RunSession("", "TEST");
    EXPECT_THAT(sink.events, Contains("|||221 Bye"));
    EXPECT_THAT(sink.events, Contains("完成！"));
    EXPECT_TRUE(sink.Has("<OnDisconnected>"));
}

}  // namespace
}  // namespace pelorin::testing
