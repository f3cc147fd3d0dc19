// The dialogue's state table, played in process through a fake transport: every keyword's
// path to the farewell, and a wrong reply at each of its steps.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "protocol/admin_session.h"
#include "support/dialogue_line.h"
#include "support/password_owner.h"
#include "session_test_support.h"
#include "support/fake_transport.h"

namespace pelorin::testing {
namespace {

using pelorin::testing::FakeServer;
using pelorin::testing::FakeTransportFor;

using pelorin::testing::DialogueLine;
using pelorin::testing::Plain;
using pelorin::testing::Secret;

// One keyword's dialogue: the arguments passed to Run and the client lines expected after HELO,
// each a Plain or a Secret line.
struct PathCase {
    std::string keyword;
    std::string firstArg;
    std::string secondArg;
    // From ADMN to the last argument; empty for the probe.
    std::vector<DialogueLine> lines;
};

// Lets gtest print a parameter by its keyword alone.
void PrintTo(const PathCase& c, std::ostream* out) {
    *out << c.keyword;
}

// The server's step: the line it answers (none for the greeting), its right reply and the
// report a wrong reply gets.
struct Step {
    DialogueLine client;
    std::string rightReply;
    std::string refusal;
};

// Builds the full step list: the greeting (no client line), HELO, one step per path line answered
// with 334 except the last with 250, then QUIT. NONE's three lines give six steps. TEST has no
// lines and gives three, so its QUIT is step 2. A wrong reply to a middle line gets
// kAccountRefused, and one to the last line gets kCommandNotDone.
std::vector<Step> Steps(const PathCase& c) {
    std::vector<Step> steps = {{{}, "220 ready", kGreetingRefused},
                               {Plain("HELO " + HostNameForHelo()), "250 hello", kHeloRefused}};
    for (std::size_t i = 0; i < c.lines.size(); ++i) {
        const bool last = i + 1 == c.lines.size();
        steps.push_back(
            {c.lines[i], last ? "250 done" : "334 next", last ? kCommandNotDone : kAccountRefused});
    }
    steps.push_back({Plain("QUIT"), "221 bye", kFarewellMissing});
    return steps;
}

class DialogueTableTest : public ::testing::TestWithParam<PathCase> {
protected:
    // Seeds the stored password so each test can see whether the session overwrote it, emptied it
    // or left it alone.
    void SetUp() override { owner.Set("stored before"); }

    // Plays the steps; the reply of step `wrongAt` (none when past the end) is "500 no".
    void Play(std::size_t wrongAt) {
        const PathCase& c = GetParam();
        const std::vector<Step> steps = Steps(c);
        for (std::size_t i = 0; i < steps.size(); ++i) {
            // Every step's reply is queued up front, the wrong one included. The expected wire
            // below shows that the session reads nothing past the wrong reply.
            server.replies.push_back((i == wrongAt ? std::string("500 no") : steps[i].rightReply) +
                                     "\r\n");
        }
        session = AdminSession::Create(&sink, 50, FakeTransportFor(server));
        session->SetObserver(&owner);
        // Run succeeds even when the dialogue ends early, so LastOutcome is what tells the two
        // cases apart.
        ASSERT_TRUE(session->Run("127.0.0.1", 25, "pw", c.keyword, c.firstArg, c.secondArg));

        std::string wire;
        std::vector<std::string> reports;
        // These are the steps whose reply is read: up to and including the wrong one, or all of
        // them.
        const std::size_t played = wrongAt < steps.size() ? wrongAt + 1 : steps.size();
        for (std::size_t i = 0; i < played; ++i) {
            // Step 0 is the greeting and has no client line.
            if (i > 0) {
                // The wire carries the line's wire text with CRLF, while the report carries its
                // shown text, which for a Secret differs from the wire text.
                wire += steps[i].client.wire + "\r\n";
                reports.push_back(steps[i].client.shown);
            }
            const bool wrong = i == wrongAt;
            reports.push_back("|||" + (wrong ? std::string("500 no") : steps[i].rightReply));
            // The refusal report follows the wrong reply, and no completion report is added after
            // it.
            if (wrong) reports.push_back(steps[i].refusal);
        }
        if (wrongAt >= steps.size()) reports.push_back("完成！");
        EXPECT_EQ(server.sent, wire);
        EXPECT_EQ(sink.events, reports);
    }

    FakeServer server;
    RecordingSink sink;
    testing::PasswordOwner owner;
    std::shared_ptr<AdminSession> session;
};

TEST_P(DialogueTableTest, FollowsItsPathToTheFarewell) {
    // The largest size_t lies past every step, so no reply is wrong.
    Play(static_cast<std::size_t>(-1));
    EXPECT_EQ(session->LastOutcome(), AdminSession::Outcome::kCompleted);
    EXPECT_EQ(static_cast<int>(SessionInternals::Stage(*session)), 14);
    // Only an accepted login remembers its password.
    EXPECT_EQ(owner.Get(), GetParam().keyword == "NONE" ? "pw" : "stored before");
}

TEST_P(DialogueTableTest, AWrongReplyAtAnyStepEndsWithThatStepsReport) {
    const std::size_t stepCount = Steps(GetParam()).size();
    // Each wrong-reply position is played with a fresh server, sink and stored password, and Play
    // creates a new session each time.
    for (std::size_t wrongAt = 0; wrongAt < stepCount; ++wrongAt) {
        SCOPED_TRACE("wrong reply at step " + std::to_string(wrongAt));
        server = FakeServer();
        sink.events.clear();
        owner.Set("stored before");
        Play(wrongAt);
        EXPECT_EQ(session->LastOutcome(), AdminSession::Outcome::kEndedEarly);
        // A refused password (no 334 after it, step 3) is forgotten; a login whose password
        // was accepted remembers it, whatever comes after.
        std::string stored = "stored before";
        // Step 3 is the reply to the password line (greeting 0, HELO 1, ADMN 2). TEST has only
        // three steps, so it never reaches step 3.
        if (GetParam().keyword != "TEST" && wrongAt == 3) stored = "";
        // For NONE, a wrong reply after step 3 comes after an accepted password, so the password
        // is kept.
        if (GetParam().keyword == "NONE" && wrongAt > 3) stored = "pw";
        EXPECT_EQ(owner.Get(), stored);
    }
}

TEST_P(DialogueTableTest, AReplyThatNeverComesCountsAsAWrongOne) {
    const std::vector<Step> steps = Steps(GetParam());
    // The server answers HELO and then closes.
    server.replies = {"220 ready\r\n", "250 hello\r\n"};
    session = AdminSession::Create(&sink, 50, FakeTransportFor(server));
    ASSERT_TRUE(session->Run("127.0.0.1", 25, "pw", GetParam().keyword, GetParam().firstArg,
                             GetParam().secondArg));
    // steps[2] is the first step left without a reply. For every keyword but TEST that is ADMN's
    // step with kAccountRefused; for TEST it is QUIT's step with kFarewellMissing.
    EXPECT_EQ(sink.events.back(), steps[2].refusal);
    EXPECT_EQ(session->LastOutcome(), AdminSession::Outcome::kEndedEarly);
}

INSTANTIATE_TEST_SUITE_P(
    EveryKeyword, DialogueTableTest,
    ::testing::Values(
        PathCase{"TEST", "", "", {}},
        PathCase{"NONE", "", "", {Plain("ADMN"), Secret("cHc="), Plain("Tk9ORQ==")}},
        PathCase{"APWD",
                 "newpw",
                 "",
                 {Plain("ADMN"), Secret("cHc="), Plain("QVBXRA=="), Secret("bmV3cHc=")}},
        PathCase{"AUSR",
                 "alice",
                 "secret",
                 {Plain("ADMN"), Secret("cHc="), Plain("QVVTUg=="), Plain("YWxpY2U="),
                  Secret("c2VjcmV0")}},
        PathCase{"EUSR",
                 "alice",
                 "secret",
                 {Plain("ADMN"), Secret("cHc="), Plain("RVVTUg=="), Plain("YWxpY2U="),
                  Secret("c2VjcmV0")}},
        PathCase{"DUSR",
                 "alice",
                 "never sent",
                 {Plain("ADMN"), Secret("cHc="), Plain("RFVTUg=="), Plain("YWxpY2U=")}},
        PathCase{"QUSR", "", "", {Plain("ADMN"), Secret("cHc="), Plain("UVVTUg==")}},
        PathCase{"VLOG",
                 "ops@mail",
                 "",
                 {Plain("ADMN"), Secret("cHc="), Plain("VkxPRw=="), Plain("b3BzQG1haWw=")}},
        PathCase{"RSTA", "", "", {Plain("ADMN"), Secret("cHc="), Plain("UlNUQQ==")}},
        // Keywords are known without regard to case and sent as given.
        PathCase{"ausr",
                 "alice",
                 "secret",
                 {Plain("ADMN"), Secret("cHc="), Plain("YXVzcg=="), Plain("YWxpY2U="),
                  Secret("c2VjcmV0")}}),
    [](const ::testing::TestParamInfo<PathCase>& info) {
        // Appending the index keeps every generated test name distinct.
        return info.param.keyword + std::to_string(info.index);
    });

TEST(DialogueTable, RefusedBeforeTheConnectOrUnreachableAreOutcomesOfTheirOwn) {
    RecordingSink sink;
    FakeServer unsendable;
    auto session = AdminSession::Create(&sink, 50, FakeTransportFor(unsendable));
    // A first argument the session cannot encode stops Run before any connect, and it leaves
    // exactly one report.
    EXPECT_FALSE(session->Run("127.0.0.1", 25, "pw", "DUSR", "\xF0\x9F\x98\x80"));
    EXPECT_EQ(session->LastOutcome(), AdminSession::Outcome::kValueRefused);
    EXPECT_FALSE(unsendable.connected);
    EXPECT_EQ(sink.events, std::vector<std::string>{"ERR-帳號含有 Big5 無法表示的字元，無法傳送"});

    // A failed connect gives its own outcome. The sink still holds the earlier event, so only the
    // last event is checked.
    FakeServer refusing;
    refusing.connectSucceeds = false;
    session = AdminSession::Create(&sink, 50, FakeTransportFor(refusing));
    EXPECT_FALSE(session->Run("127.0.0.1", 25, "pw", "TEST"));
    EXPECT_EQ(session->LastOutcome(), AdminSession::Outcome::kUnreachable);
    EXPECT_EQ(sink.events.back(), "ERR-無法連線到遠端伺服器");
}

}  // namespace
}  // namespace pelorin::testing
