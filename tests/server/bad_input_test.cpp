// Input the server does not expect: it refuses it, closes where it must, and keeps serving
// everyone else.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include "server/refserver_fixture.h"

namespace pelorin::testing {
namespace {

using ::testing::ElementsAre;

class BadInputTest : public RefServerTest {
protected:
    // A connection that has said HELO and ADMN and sent the password: the next line is the
    // keyword.
    LineClient LoggedIn() {
        LineClient client = Connect();
        EXPECT_EQ(client.Ask("HELO x").code, 250);
        EXPECT_EQ(client.Ask("ADMN").code, 334);
        EXPECT_EQ(client.Ask(Base64(kAdminPassword)).code, 334);
        return client;
    }
};

TEST_F(BadInputTest, InvalidBase64IsRefusedAtEveryStep) {
    ASSERT_TRUE(StartServer());
    const std::vector<std::string> invalid = {
        "QVVTU",        // length not a multiple of four
        "QVVT Ug==",    // blank inside
        " QVVTUg==",    // leading blank
        "QVVTUg==\t",   // trailing tab
        "QV!TUg==",     // outside the alphabet
        "QVVTUg-_",     // the URL-safe alphabet
        "QVVT\xD5g==",  // a byte with its top bit set
        "QVVTU===",     // three pad characters
        "QV==Ug==",     // padding in the middle
        "=VVTUg==",     // padding first
        "QR==",         // unused bits not zero
        "QUF=",         // unused bits not zero
    };
    for (const auto& line : invalid) {
        // At the password, at the keyword and at an argument.
        LineClient client = Connect();
        ASSERT_EQ(client.Ask("HELO x").code, 250);
        ASSERT_EQ(client.Ask("ADMN").code, 334);
        EXPECT_EQ(client.Ask(line).code, 501) << "password " << line;

        ASSERT_EQ(client.Ask("ADMN").code, 334);
        ASSERT_EQ(client.Ask(Base64(kAdminPassword)).code, 334);
        EXPECT_EQ(client.Ask(line).code, 501) << "keyword " << line;

        ASSERT_EQ(client.Ask("ADMN").code, 334);
        ASSERT_EQ(client.Ask(Base64(kAdminPassword)).code, 334);
        ASSERT_EQ(client.Ask(Base64("DUSR")).code, 334);
        EXPECT_EQ(client.Ask(line).code, 501) << "argument " << line;

        // The dialogue starts again from ADMN.
        ASSERT_EQ(client.Ask("ADMN").code, 334);
        ASSERT_EQ(client.Ask(Base64(kAdminPassword)).code, 334);
        EXPECT_EQ(client.Ask(Base64("NONE")).code, 250);
    }
}

TEST_F(BadInputTest, UnexpectedPlainLinesGet500) {
    ASSERT_TRUE(StartServer());
    LineClient client = Connect();
    const std::vector<std::string> lines = {"",
                                            "MAIL FROM:<a@b>",
                                            "HELLO",
                                            "ADMN now",
                                            "QUIT now",
                                            std::string("\0\x01\xFF", 3),
                                            std::string(4096, 'x')};
    for (const auto& line : lines) {
        EXPECT_EQ(client.Ask(line).code, 500) << line.substr(0, 20);
    }
    EXPECT_EQ(client.Ask("HELO x").code, 250);
}

TEST_F(BadInputTest, OverlongLinesAreRefusedAndTheConnectionClosed) {
    ASSERT_TRUE(StartServer());
    struct Case {
        const char* what;
        std::string bytes;
    };
    const std::vector<Case> cases = {
        {"plain line", std::string(4097, 'x') + "\r\n"},
        {"no line end at all", std::string(20000, 'x')},
    };
    for (const auto& c : cases) {
        LineClient client = Connect();
        ASSERT_TRUE(client.Send(c.bytes)) << c.what;
        const Reply reply = client.ReadReply();
        EXPECT_EQ(reply.code, 500) << c.what;
        EXPECT_EQ(reply.Last(), "500 Line too long") << c.what;
        EXPECT_TRUE(client.WaitForClose()) << c.what;
    }
    // An overlong base64 line in the middle of a command too.
    LineClient client = LoggedIn();
    ASSERT_TRUE(client.SendLine(std::string(8000, 'A')));
    EXPECT_EQ(client.ReadReply().code, 500);
    EXPECT_TRUE(client.WaitForClose());
    // Nothing of it reached the data.
    EXPECT_EQ(Admin("QUSR").Final().Last(), "250 0 accounts");
}

TEST_F(BadInputTest, LinesMayEndInBareLineFeedsAndArriveInPieces) {
    ASSERT_TRUE(StartServer());
    LineClient client = Connect();
    ASSERT_TRUE(client.Send("HE"));
    ASSERT_TRUE(client.Send("LO x\n"));
    EXPECT_EQ(client.ReadReply().code, 250);
    // Several lines in one piece are answered in order.
    ASSERT_TRUE(client.Send("NOOP\r\nADMN\r\n" + Base64(kAdminPassword) + "\r\n" + Base64("AUSR") +
                            "\r\n" + Base64("henry") + "\r\n" + Base64("pw") + "\r\nQUIT\r\n"));
    for (const int code : {250, 334, 334, 334, 334, 250, 221}) {
        EXPECT_EQ(client.ReadReply().code, code);
    }
    EXPECT_TRUE(client.WaitForClose());
    EXPECT_THAT(Accounts(), ElementsAre("henry"));
}

TEST_F(BadInputTest, IdleConnectionsAreClosed) {
    ASSERT_TRUE(StartServer({"--idle-timeout", "1"}));
    LineClient silent = Connect();
    // The wrong-password case: the console leaves such a connection open.
    LineClient refused = Connect();
    ASSERT_EQ(refused.Ask("HELO x").code, 250);
    ASSERT_EQ(refused.Ask("ADMN").code, 334);
    ASSERT_EQ(refused.Ask(Base64("wrong")).code, 535);

    for (LineClient* client : {&silent, &refused}) {
        const Reply reply = client->ReadReply();
        EXPECT_EQ(reply.code, 421);
        EXPECT_TRUE(client->WaitForClose());
    }
    EXPECT_TRUE(Server().WaitForLog("disconnected: idle time-out", 2));
}

// Places held by connections that have logged in are not taken from them: beyond the cap a
// newcomer is turned away. (Places of connections that wait for their login are given to
// newcomers: the login limits test.)
TEST_F(BadInputTest, ClientsBeyondTheCapAreTurnedAway) {
    ASSERT_TRUE(StartServer({"--max-clients", "2"}));
    LineClient first = Connect();
    LineClient second = Connect();
    for (LineClient* client : {&first, &second}) {
        ASSERT_EQ(client->Ask("HELO x").code, 250);
        ASSERT_EQ(client->Ask("ADMN").code, 334);
        ASSERT_EQ(client->Ask(Base64(kAdminPassword)).code, 334);
        ASSERT_EQ(client->Ask(Base64("NONE")).code, 250);
    }

    LineClient extra;
    ASSERT_TRUE(extra.Connect(Server().Host(), Server().Port()));
    EXPECT_EQ(extra.ReadReply().code, 421);
    EXPECT_TRUE(extra.WaitForClose());

    // The two admitted ones are served, and a place that frees up is given again.
    EXPECT_EQ(second.Ask("HELO x").code, 250);
    EXPECT_EQ(first.Ask("QUIT").code, 221);
    EXPECT_TRUE(first.WaitForClose());
    first.Close();
    ASSERT_TRUE(Server().WaitForLog("disconnected: quit"));
    LineClient later;
    ASSERT_TRUE(later.Connect(Server().Host(), Server().Port()));
    EXPECT_EQ(later.ReadReply().code, 220);
}

// A client that sends nothing, one that never ends its line, and one that sends commands
// without ever reading the replies: another client's commands still go through.
TEST_F(BadInputTest, StalledAndFloodingClientsDoNotHoldUpOthers) {
    ASSERT_TRUE(StartServer({"--idle-timeout", "30"}));
    LineClient silent = Connect();

    LineClient endless = Connect();
    std::atomic<bool> endlessRefused{false};
    std::thread streamer([&] {
        const std::string chunk(1024, 'z');
        while (endless.Send(chunk)) {
        }
        endlessRefused = true;
    });

    LineClient deaf = Connect();
    std::string burst;
    for (int i = 0; i < 2000; ++i) burst += "ADMN\r\nHELO x\r\nNOOP\r\n";
    std::thread flooder([&] {
        for (int i = 0; i < 20 && deaf.Send(burst); ++i) {
        }
    });

    EXPECT_EQ(Admin("AUSR", {"ivy", "pw"}).Final().code, 250);
    EXPECT_THAT(Accounts(), ElementsAre("ivy"));

    streamer.join();
    EXPECT_TRUE(endlessRefused);
    deaf.Shutdown();  // ends the flooder's blocked send
    flooder.join();
    EXPECT_EQ(Admin("NONE").Final().code, 250);
}

}  // namespace
}  // namespace pelorin::testing
