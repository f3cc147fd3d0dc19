// The typed record of a run: every way a run can go, played in process, each line of it typed
// by what it is, and the pane told exactly the record.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "protocol/admin_session.h"
#include "protocol/remembered_password.h"
#include "protocol/session_record.h"
#include "session_test_support.h"
#include "support/fake_transport.h"

namespace pelorin::testing {
namespace {

using pelorin::testing::FakeServer;
using pelorin::testing::FakeTransportFor;
using Kind = SessionLine::Kind;

// This side's notes, spelled out here rather than taken from the code under test.
const std::vector<std::string> kNotes = {"連線到 SMTP 伺服器...", "完成！", "中斷連線！"};

// A line is a note exactly when its text equals one of kNotes, and the test checks this in both
// directions against the line's kind.
bool IsNote(const std::string& text) {
    for (const std::string& note : kNotes) {
        if (text == note) return true;
    }
    return false;
}

// Keeps each line the session hands to its observer, in order, so it can be compared one for one
// with the sink's reports.
class LineLog : public SessionObserver {
public:
    void OnLine(const SessionLine& line) override { lines.push_back(line); }
    std::vector<SessionLine> lines;
};

// One scripted run: the keyword and password given to Run, the fake server's replies in order,
// whether the connect succeeds, and the line-length limit.
struct RunCase {
    const char* name;
    std::string keyword;
    std::string password;
    std::vector<std::string> replies;
    bool connects = true;
    std::size_t maxLineBytes = kMaxLineBytes;
};

// Each case ends the dialogue at a different point. In LineCut the limit is lowered to 32 bytes,
// below the 104-byte greeting line. PasswordUnsendable uses a four-byte character as its password
// and scripts no replies. Unreachable makes the connect fail.
const RunCase kRuns[] = {
    {"ProbeCompleted", "TEST", "pw", {"220 hi\r\n", "250 hello\r\n", "221 bye\r\n"}},
    {"ListingCompleted",
     "QUSR",
     "pw",
     {"220 hi\r\n", "250 hello\r\n", "334 go\r\n", "334 go\r\n", "250-alice\r\n250 end\r\n",
      "221 bye\r\n"}},
    {"PasswordRefused", "NONE", "pw", {"220 hi\r\n", "250 hello\r\n", "334 go\r\n", "535 no\r\n"}},
    {"CommandNotDone",
     "RSTA",
     "pw",
     {"220 hi\r\n", "250 hello\r\n", "334 go\r\n", "334 go\r\n", "451 later\r\n"}},
    {"FarewellMissing", "TEST", "pw", {"220 hi\r\n", "250 hello\r\n", "250 what\r\n"}},
    {"GreetingRefused", "TEST", "pw", {"554 go away\r\n"}},
    {"ServerClosesEarly", "TEST", "pw", {"220 hi\r\n"}},
    {"LineCut", "TEST", "pw", {"220 " + std::string(100, 'x') + "\r\n"}, true, 32},
    {"PasswordUnsendable", "QUSR", "\xF0\x9F\x98\x80", {}},
    {"Unreachable", "TEST", "pw", {}, false},
};

class SessionRecordTest : public ::testing::TestWithParam<RunCase> {};

TEST_P(SessionRecordTest, EveryNoteIsTypedAsANoteAndThePaneIsToldTheRecord) {
    const RunCase& c = GetParam();
    FakeServer server;
    server.replies.assign(c.replies.begin(), c.replies.end());
    server.connectSucceeds = c.connects;
    SessionLimits limits;
    // A 50 ms line deadline keeps a case whose server runs out of replies from waiting long.
    limits.lineTimeoutMs = 50;
    limits.maxLineBytes = c.maxLineBytes;
    RecordingSink sink;
    LineLog log;
    const auto session = AdminSession::Create(&sink, limits, FakeTransportFor(server));
    session->SetObserver(&log);
    const bool reached = session->Run("127.0.0.1", 25, c.password, c.keyword);
    if (reached) {
        // The notifications a real transport gives, the close once the server is done.
        SessionInternals::Connected(*session);
        // Both queues are emptied before the notifications are delivered, so nothing more can be
        // read once the close is handled.
        server.pending.clear();
        server.replies.clear();
        session->DeliverNotifications(0);
    }

    std::vector<std::string> reports;
    // The connect and disconnect markers are sink events with no record line, so they are dropped
    // before reports are paired with observed lines one for one.
    for (const std::string& event : sink.events) {
        if (event != "<OnConnected>" && event != "<OnDisconnected>") reports.push_back(event);
    }
    ASSERT_EQ(reports.size(), log.lines.size());
    std::vector<std::string> sent;
    for (std::size_t i = 0; i < log.lines.size(); ++i) {
        const SessionLine& line = log.lines[i];
        SCOPED_TRACE(line.text);
        // ReportText must rebuild exactly the string the sink got, so the pane and the record
        // cannot disagree.
        EXPECT_EQ(reports[i], ReportText(line));
        EXPECT_EQ(IsNote(line.text), line.kind == Kind::kNote);
        if (line.kind == Kind::kSent) sent.push_back(line.text);
        // Only received lines carry a code, and it is the code LeadingReplyCode reads from the
        // text; every other kind has none.
        if (line.kind == Kind::kReceived) {
            EXPECT_EQ(line.code, LeadingReplyCode(line.text));
        } else {
            EXPECT_FALSE(line.code.has_value());
        }
    }
    // What is typed as sent is what went on the wire, line for line (a password masked).
    std::vector<std::string> wire;
    // Splits what the server received at each CRLF, and a trailing piece with no CRLF is not
    // counted. For example, "HELO h\r\nQUIT\r\n" gives "HELO h" and "QUIT".
    for (std::size_t from = 0, end; (end = server.sent.find("\r\n", from)) != std::string::npos;
         from = end + 2) {
        wire.push_back(server.sent.substr(from, end - from));
    }
    ASSERT_EQ(sent.size(), wire.size());
    for (std::size_t i = 0; i < sent.size(); ++i) {
        // A masked line is only counted, not compared, because the wire carries the real password.
        if (sent[i] != "********") {
            EXPECT_EQ(sent[i], wire[i]);
        }
    }
}

TEST(SessionRecord, EveryNoteTheSessionHasIsToldAsOne) {
    // The three notes of one completed run and its close.
    FakeServer server;
    server.replies = {"220 hi\r\n", "250 hello\r\n", "221 bye\r\n"};
    LineLog log;
    const auto session = AdminSession::Create(nullptr, 50, FakeTransportFor(server));
    session->SetObserver(&log);
    ASSERT_TRUE(session->Run("127.0.0.1", 25, "", "TEST"));
    SessionInternals::Connected(*session);
    session->DeliverNotifications(0);
    std::vector<std::string> notes;
    for (const SessionLine& line : log.lines) {
        if (line.kind == Kind::kNote) notes.push_back(line.text);
    }
    // The note reported during Run comes first, because the connect notification is delivered by
    // hand only after Run returns. The note from that notification comes next, and the close note
    // comes last.
    EXPECT_EQ(notes, (std::vector<std::string>{"完成！", "連線到 SMTP 伺服器...", "中斷連線！"}));
    const SessionRecord& record = session->Record();
    EXPECT_EQ(record.outcome, SessionOutcome::kCompleted);
    ASSERT_TRUE(record.connected.has_value());
    ASSERT_TRUE(record.greeted.has_value());
    // Both moments are recorded, and the connect is never later than the greeting.
    EXPECT_LE(*record.connected, *record.greeted);
    // Even though a note was reported before it, the first observed line is the greeting reply,
    // tagged with its stage and code 220.
    EXPECT_EQ(log.lines.front().stage, DialogueStage::kGreeting);
    EXPECT_EQ(log.lines.front().code, 220);
}

// Each case's name becomes the test name, so every name must be unique and a valid identifier.
INSTANTIATE_TEST_SUITE_P(Runs, SessionRecordTest, ::testing::ValuesIn(kRuns),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(SessionRecord, PasswordFactsAreRecordedForTheOwner) {
    struct Case {
        std::string keyword;
        std::string password;
        std::vector<std::string> replies;
        PasswordFact fact;
    };
    // The fact depends on the keyword and on how far the dialogue gets. With NONE, a second 334
    // counts as accepted, while QUSR with the same replies records none. A 535 after the password
    // is a refusal. An unsendable password is recorded only when the keyword would send it, so
    // TEST with the same password records none.
    const Case cases[] = {
        {"NONE",
         "pw",
         {"220 a\r\n", "250 b\r\n", "334 c\r\n", "334 d\r\n"},
         PasswordFact::kAccepted},
        {"QUSR", "pw", {"220 a\r\n", "250 b\r\n", "334 c\r\n", "334 d\r\n"}, PasswordFact::kNone},
        {"QUSR",
         "pw",
         {"220 a\r\n", "250 b\r\n", "334 c\r\n", "535 no\r\n"},
         PasswordFact::kRefused},
        {"QUSR", "\xF0\x9F\x98\x80", {}, PasswordFact::kUnsendable},
        {"TEST", "\xF0\x9F\x98\x80", {"220 a\r\n", "250 b\r\n", "221 c\r\n"}, PasswordFact::kNone},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.keyword + " fact " + std::to_string(static_cast<int>(c.fact)));
        FakeServer server;
        server.replies.assign(c.replies.begin(), c.replies.end());
        const auto session = AdminSession::Create(nullptr, 50, FakeTransportFor(server));
        session->Run("127.0.0.1", 25, c.password, c.keyword);
        EXPECT_EQ(session->Record().password, c.fact);
    }
}

TEST(RememberedPassword, IsOnlyGivenBackForTheServerItWasTypedFor) {
    // A server is keyed by host and port together, so another port on the same host finds nothing.
    const ServerKey first{"mail.example", 25};
    RememberedPassword remembered;
    EXPECT_EQ(remembered.For(first), "");
    remembered.Remember(first, "pw");
    EXPECT_EQ(remembered.For(first), "pw");
    EXPECT_EQ(remembered.For({"mail.example", 2525}), "");
    EXPECT_EQ(remembered.For({"other.example", 25}), "");

    // Another server's refusal or unsendable password leaves this one's alone.
    remembered.Apply(PasswordFact::kRefused, {"other.example", 25}, "pw");
    remembered.Apply(PasswordFact::kUnsendable, {"other.example", 25}, "pw");
    EXPECT_EQ(remembered.For(first), "pw");
    // Its own: an unsendable one is forgotten only when it is the one remembered.
    remembered.Apply(PasswordFact::kUnsendable, first, "another");
    EXPECT_EQ(remembered.For(first), "pw");
    remembered.Apply(PasswordFact::kUnsendable, first, "pw");
    EXPECT_EQ(remembered.For(first), "");
    // kAccepted stores the given password, and the next line shows that kNone changes nothing.
    remembered.Apply(PasswordFact::kAccepted, first, "new");
    EXPECT_EQ(remembered.For(first), "new");
    remembered.Apply(PasswordFact::kNone, first, "other");
    EXPECT_EQ(remembered.For(first), "new");
    // A refusal by the password's own server clears it.
    remembered.Apply(PasswordFact::kRefused, first, "new");
    EXPECT_EQ(remembered.For(first), "");
    // A login accepted by a second server makes the password that server's.
    remembered.Apply(PasswordFact::kAccepted, {"other.example", 25}, "theirs");
    EXPECT_EQ(remembered.For(first), "");
    EXPECT_EQ(remembered.For({"other.example", 25}), "theirs");
}

// Each server keeps its own: picking another server and back finds the first one's again, and
// a refusal by one leaves the other's.
TEST(RememberedPassword, KeepsOnePasswordForEachServer) {
    const ServerKey a{"127.0.0.1", 25};
    // The same host on another port counts as a separate server.
    const ServerKey b{"127.0.0.1", 2525};
    RememberedPassword remembered;
    remembered.Remember(a, "for a");
    remembered.Remember(b, "for b");
    EXPECT_EQ(remembered.For(a), "for a");
    EXPECT_EQ(remembered.For(b), "for b");
    remembered.Apply(PasswordFact::kRefused, b, "for b");
    EXPECT_EQ(remembered.For(b), "");
    EXPECT_EQ(remembered.For(a), "for a");
    remembered.Apply(PasswordFact::kAccepted, b, "new b");
    remembered.Remember(a, "new a");
    EXPECT_EQ(remembered.For(a), "new a");
    EXPECT_EQ(remembered.For(b), "new b");
    // Forget drops the password of every server at once.
    remembered.Forget();
    EXPECT_EQ(remembered.For(a), "");
    EXPECT_EQ(remembered.For(b), "");
}

}  // namespace
}  // namespace pelorin::testing
