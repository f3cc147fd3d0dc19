// Servers that misbehave on purpose: every run ends within its bounds, with the report that
// names what went wrong, on loopback with the bounds shortened.

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "protocol/admin_session.h"
#include "protocol/line_grammar.h"
#include "support/password_owner.h"
#include "session_test_support.h"
#include "support/fake_transport.h"

namespace pelorin::testing {
namespace {

using Clock = std::chrono::steady_clock;
using testing::NeverAcceptingListener;

// These bounds are far below the defaults so each limit is reached within a couple of seconds on
// loopback; the reports quote them back as 65536 bytes, 200 lines, 2.5 seconds and 98304 bytes (96
// × 1024).
SessionLimits ShortLimits() {
    SessionLimits limits;
    limits.maxLineBytes = 512;
    limits.maxReplyBytes = 64 * 1024;
    limits.maxReplyLines = 200;
    limits.maxDialogueBytes = 96 * 1024;
    limits.lineTimeoutMs = 1000;
    limits.connectTimeoutMs = 500;
    limits.dialogueTimeoutMs = 2500;
    return limits;
}

// Everything the sink was handed, in bytes: what a hostile server made the client hold.
std::size_t ReportedBytes(const RecordingSink& sink) {
    std::size_t total = 0;
    for (const std::string& event : sink.events) total += event.size();
    return total;
}

// What one run left behind, gathered by RunAgainst so a case can check time, outcome, bound and
// memory after the session is gone.
struct HostileRun {
    bool connected = false;
    double seconds = 0;
    AdminSession::Outcome outcome = AdminSession::Outcome::kNotRun;
    AdminSession::Bound bound = AdminSession::Bound::kNone;
    std::vector<std::string> events;
    std::size_t reportedBytes = 0;
    std::size_t replyBytes = 0;
};

// Runs one session against a loopback port with the password "pw" and times the whole Run; QUSR is
// the default, so the server is expected to go through the command dialogue.
HostileRun RunAgainst(std::uint16_t port, const std::string& keyword = "QUSR",
                      const SessionLimits& limits = ShortLimits()) {
    RecordingSink sink;
    auto session = AdminSession::Create(&sink, limits);
    HostileRun run;
    const Clock::time_point start = Clock::now();
    run.connected = session->Run("127.0.0.1", port, "pw", keyword);
    run.seconds = std::chrono::duration<double>(Clock::now() - start).count();
    run.outcome = session->LastOutcome();
    run.bound = session->LastBound();
    run.events = sink.events;
    run.reportedBytes = ReportedBytes(sink);
    // ReplyText, read through SessionInternals, is what the session still holds of the last reply;
    // its size is what the memory check bounds.
    run.replyBytes = SessionInternals::ReplyText(*session).size();
    // A limit closes the connection itself.
    if (run.outcome == AdminSession::Outcome::kLimitHit) {
        EXPECT_TRUE(SessionInternals::IsBroken(*session));
    }
    return run;
}

std::string RandomBytes(std::size_t count, unsigned seed) {
    // A fixed seed makes the bytes, and so the run, the same every time.
    std::mt19937 generator(seed);
    std::string bytes(count, '\0');
    for (char& c : bytes) c = static_cast<char>(generator() & 0xFF);
    return bytes;
}

struct HostileCase {
    const char* name;
    // Plays the server's part on the script.
    void (*script)(ScriptServer&);
    // The report that must end the run.
    std::string report;
    AdminSession::Outcome outcome;
    AdminSession::Bound bound = AdminSession::Bound::kNone;
};

// gtest prints a parameter with PrintTo when one exists, so a failing case shows its name rather
// than the struct's raw bytes.
void PrintTo(const HostileCase& c, std::ostream* out) {
    *out << c.name;
}

// The client's part up to the command, answered as a server would.
ScriptServer& UpToTheCommand(ScriptServer& server) {
    // Two prompts, each answered by any line: what the client sends after ADMN is not checked,
    // only that it sends one line each time.
    return Greet(server)
        .Expect("ADMN")
        .SendLine("334 go")
        .ExpectAnyLine()
        .SendLine("334 go")
        .ExpectAnyLine();
}

// A 1024-byte chunk with no line end, sent again and again, grows the reply to 65536 bytes; a
// 2004-byte line hits the 512-byte line bound; continuations that never end, bare line ends,
// alternating foreign codes and endless 334- prompts each reach 200 lines.
const HostileCase kCases[] = {
    {"EndlessLine", [](ScriptServer& s) { s.Repeat(std::string(1024, 'x'), 0); },
     "ERR-伺服器的回應超過 65536 位元組的上限，中斷連線", AdminSession::Outcome::kLimitHit,
     AdminSession::Bound::kReplyBytes},
    {"LongLineThenMore",
     [](ScriptServer& s) { s.Send("220 " + std::string(2000, 'y') + "\r\n").Silence(5000); },
     "ERR-伺服器傳來的一行超過 512 位元組的上限，中斷連線", AdminSession::Outcome::kLimitHit,
     AdminSession::Bound::kLineBytes},
    {"EndlessContinuation", [](ScriptServer& s) { s.Repeat("220-more\r\n", 0); },
     "ERR-伺服器的回應超過 200 行的上限，中斷連線", AdminSession::Outcome::kLimitHit,
     AdminSession::Bound::kReplyLines},
    {"EndlessShortLines", [](ScriptServer& s) { s.Repeat("\r\n", 0); },
     "ERR-伺服器的回應超過 200 行的上限，中斷連線", AdminSession::Outcome::kLimitHit,
     AdminSession::Bound::kReplyLines},
    {"ForeignContinuationCodes",
     [](ScriptServer& s) { s.SendLine("250-a").Repeat("251 b\r\n252-c\r\n", 0); },
     "ERR-伺服器的回應超過 200 行的上限，中斷連線", AdminSession::Outcome::kLimitHit,
     AdminSession::Bound::kReplyLines},
    {"EndlessPrompts", [](ScriptServer& s) { UpToTheCommand(s).Repeat("334-go on\r\n", 0); },
     "ERR-伺服器的回應超過 200 行的上限，中斷連線", AdminSession::Outcome::kLimitHit,
     AdminSession::Bound::kReplyLines},
    // Each line in time for the per-line deadline, and still the dialogue has to end.
    {"AShortLineNowAndThen", [](ScriptServer& s) { s.Repeat("2\r\n", 300); },
     "ERR-整段對話超過 2.5 秒的時限，中斷連線", AdminSession::Outcome::kLimitHit,
     AdminSession::Bound::kDialogueTime},
    {"ContinuationNowAndThen", [](ScriptServer& s) { s.Repeat("220-wait\r\n", 300); },
     "ERR-整段對話超過 2.5 秒的時限，中斷連線", AdminSession::Outcome::kLimitHit,
     AdminSession::Bound::kDialogueTime},
    // Every reply within its own bound, and together past the dialogue's.
    {"EveryReplyNearItsBound",
     [](ScriptServer& s) {
         auto nearBound = [](const std::string& code) {
             // Each line is 3 + 1 + 400 + 2 = 406 bytes, and lines are added while the reply stays
             // under 60 KiB, so each reply fits its 64 KiB bound, while two of them already pass
             // the 98304 bytes the dialogue allows.
             const std::string line = code + "-" + std::string(400, 'w') + "\r\n";
             std::string reply;
             while (reply.size() + line.size() < 60 * 1024) reply += line;
             return reply + code + " end\r\n";
         };
         s.Send(nearBound("220")).ExpectAnyLine().Send(nearBound("250")).ExpectAnyLine();
         s.Send(nearBound("334")).Silence(5000);
     },
     "ERR-整段對話收到的資料超過 98304 位元組的上限，中斷連線", AdminSession::Outcome::kLimitHit,
     AdminSession::Bound::kDialogueBytes},
    {"CloseMidLine", [](ScriptServer& s) { s.Send("220-ready\r\n220 rea").Close(); },
     kGreetingRefused, AdminSession::Outcome::kEndedEarly},
    {"ResetMidReply", [](ScriptServer& s) { s.Send("220-ready\r\n").Reset(); }, kGreetingRefused,
     AdminSession::Outcome::kEndedEarly},
    // A listing cut short after its first account, its last line with a foreign code, then
    // silence: no reply, so no "完成！".
    {"ListingCutShort",
     [](ScriptServer& s) {
         UpToTheCommand(s).SendLine("250-alice").SendLine("550 foreign").Silence(5000);
     },
     kCommandNotDone, AdminSession::Outcome::kEndedEarly},
    {"RandomBytes", [](ScriptServer& s) { s.Repeat(RandomBytes(4096, 7), 0); }, "",
     AdminSession::Outcome::kNotRun},
};

class HostileServerTest : public ::testing::TestWithParam<HostileCase> {};

// Every case must connect, end within the 2.5 s dialogue bound plus 2 s of slack, and never end
// with the success message; a case with a report must also match that report, its outcome and its
// bound.
TEST_P(HostileServerTest, EndsInTimeWithTheRightReportAndBoundedMemory) {
    const HostileCase& c = GetParam();
    ScriptServer server;
    c.script(server);
    server.Start();
    const HostileRun run = RunAgainst(server.Port());
    server.Stop();

    ASSERT_TRUE(run.connected);
    EXPECT_LT(run.seconds, 2.5 + 2.0);
    // Nothing the server sent is held beyond the reply's bound, however much it sent.
    EXPECT_LE(run.replyBytes, 2 * ShortLimits().maxReplyBytes);
    // Reply text may hold up to twice maxReplyBytes and the reports four times, so the 65536-byte
    // bound caps what is kept however long the server goes on sending.
    EXPECT_LE(run.reportedBytes, 4 * ShortLimits().maxReplyBytes);
    ASSERT_FALSE(run.events.empty());
    EXPECT_NE(run.events.back(), "完成！");
    // An empty report marks the random-bytes case, whose ending cannot be named in advance.
    if (c.report.empty()) {
        // Whatever random bytes say, the run ends with an error or a warning of its own.
        const RoutedLine last = RouteReport(run.events.back());
        EXPECT_TRUE(last.kind == LineKind::Error || last.kind == LineKind::Warning)
            << run.events.back();
        return;
    }
    EXPECT_EQ(run.events.back(), c.report);
    EXPECT_EQ(run.outcome, c.outcome);
    EXPECT_EQ(run.bound, c.bound);
    // Exactly one report names the limit.
    int limitReports = 0;
    // These are the words the limit reports here carry, one for byte and line bounds and one for
    // time bounds; a limit case must give exactly one such report and any other case none.
    for (const std::string& event : run.events) {
        if (event.find("上限") != std::string::npos || event.find("時限") != std::string::npos) {
            ++limitReports;
        }
    }
    EXPECT_EQ(limitReports, c.outcome == AdminSession::Outcome::kLimitHit ? 1 : 0);
}

// Each case's name becomes its test name, so names must stay valid identifiers with no spaces.
INSTANTIATE_TEST_SUITE_P(Servers, HostileServerTest, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<HostileCase>& info) {
                             return std::string(info.param.name);
                         });

TEST(HostileServer, ACutLineIsMarkedAndItsRestDropped) {
    ScriptServer server;
    // "220 " plus 600 bytes is 604, over the 512-byte line bound; the part kept is 512 bytes, "220
    // " and 508 of the 600, followed by the cut marker.
    server.Send("220 " + std::string(600, 'z') + "\r\n").Silence(5000);
    server.Start();
    const HostileRun run = RunAgainst(server.Port());
    server.Stop();
    ASSERT_GE(run.events.size(), 2u);
    // The cut line is next to last because the limit report comes after it.
    const std::string& cut = run.events[run.events.size() - 2];
    EXPECT_EQ(cut, "|||220 " + std::string(508, 'z') + "…(已截斷)");
}

TEST(HostileServer, AListenerThatNeverAcceptsMeetsTheConnectDeadline) {
    NeverAcceptingListener listener;
    ASSERT_NE(listener.Port(), 0);
    // TEST makes this a probe; the 500 ms connect deadline appears as 0.5 seconds in the report,
    // and the run must end within it plus 2 s.
    const HostileRun run = RunAgainst(listener.Port(), "TEST");
    EXPECT_FALSE(run.connected);
    EXPECT_EQ(run.outcome, AdminSession::Outcome::kUnreachable);
    EXPECT_LT(run.seconds, 0.5 + 2.0);
    EXPECT_EQ(run.events,
              std::vector<std::string>{"ERR-無法連線到遠端伺服器(連線超過 0.5 秒的時限)"});
}

TEST(HostileServer, ControlCharactersAndInvalidBig5AreShownSafely) {
    ScriptServer server;
    // OSC 52 (clipboard), an ESC colour, a bell, DEL, and bytes that are not code page 950.
    server.SendLine("220 \x1b]52;c;aGk=\x07\x1b[31mred\x7f \x81\x30\xff end")
        .Expect("HELO " + HostNameForHelo())
        .SendLine("250 ok")
        .Expect("QUIT")
        .SendLine("221 bye");
    server.Start();
    const HostileRun run = RunAgainst(server.Port(), "TEST");
    server.Stop();
    ASSERT_EQ(run.outcome, AdminSession::Outcome::kCompleted);
    // The shown form of the first event may contain no control byte other than tab and no DEL:
    // escape, bell and DEL appear as \x escapes and the bytes outside code page 950 as U+FFFD.
    const std::string shown = DisplayForm(RouteReport(run.events.front()).text);
    for (const char c : shown) {
        EXPECT_FALSE((static_cast<unsigned char>(c) < 0x20 && c != '\t') || c == 0x7F) << shown;
    }
    EXPECT_NE(shown.find("220 \\x1B]52;c;aGk=\\x07\\x1B[31mred\\x7F "), std::string::npos) << shown;
    EXPECT_NE(shown.find("\xEF\xBF\xBD"), std::string::npos) << shown;  // U+FFFD
}

TEST(HostileServer, AReplyEndedByAFailedReadIsNoReply) {
    // The line deadline ends a multi-line greeting: no code, whatever its first line said.
    ScriptServer server;
    // With the line timeout cut to 300 ms, the 3000 ms of silence ends the wait mid-reply, and a
    // reply ended that way counts as no greeting at all, even though its first line began with
    // 220.
    server.SendLine("220-first line").Silence(3000);
    server.Start();
    SessionLimits limits = ShortLimits();
    limits.lineTimeoutMs = 300;
    const HostileRun run = RunAgainst(server.Port(), "TEST", limits);
    server.Stop();
    EXPECT_EQ(run.events.back(), kGreetingRefused);
}

TEST(HostileServer, TheDefaultBoundsLetAListingOfTwoHundredThousandAccountsThrough) {
    // Account names of the longest kind the server allows (64 bytes).
    std::string listing;
    // Each line is 4 + 64 + 2 = 70 bytes, so the listing is 14,000,000 bytes in one reply of
    // 200001 lines, served from memory by FakeServer rather than over a socket.
    for (int i = 0; i < 200000; ++i) {
        std::string name = "account" + std::to_string(i);
        name.resize(64, 'x');
        listing += "250-" + name + "\r\n";
    }
    listing += "250 200000 accounts\r\n";
    testing::FakeServer server;
    // One entry per reply, in the order the client reads them: greeting, the 250 after it, two
    // prompts, the listing and the farewell.
    server.replies = {"220 ready\r\n", "250 hello\r\n", "334 go\r\n",
                      "334 go\r\n",    listing,         "221 bye\r\n"};
    RecordingSink sink;
    auto session = AdminSession::Create(&sink, SessionLimits(), testing::FakeTransportFor(server));
    ASSERT_TRUE(session->Run("127.0.0.1", 25, "pw", "QUSR"));
    EXPECT_EQ(session->LastOutcome(), AdminSession::Outcome::kCompleted);
    EXPECT_EQ(sink.events.back(), "完成！");
}

TEST(HostileServer, AnUnsendableRememberedPasswordIsForgotten) {
    testing::PasswordOwner stored;
    // Four bytes of UTF-8 for a character code page 950 cannot carry, so this password cannot be
    // sent.
    stored.Set("\xF0\x9F\x98\x80");
    RecordingSink sink;
    auto session = AdminSession::Create(&sink, ShortLimits());
    session->SetObserver(&stored);
    // Nothing listens on the port; the outcome shows the run stopped on the refused value, and
    // with the store set as observer its copy is emptied.
    EXPECT_FALSE(session->Run("127.0.0.1", UnusedLoopbackPort(), stored.Get(), "QUSR"));
    EXPECT_EQ(session->LastOutcome(), AdminSession::Outcome::kValueRefused);
    EXPECT_EQ(stored.Get(), "");
}

#ifdef _WIN32
TEST(HostileServer, AWindowKeepsAnsweringWhileTheSessionWaits) {
    // A window of the session's thread, asked from another thread as the shell or another
    // program would ask it.
    HWND window = ::CreateWindowExW(0, L"STATIC", L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr,
                                    ::GetModuleHandleW(nullptr), nullptr);
    ASSERT_NE(window, nullptr);
    std::atomic<bool> done{false};
    std::atomic<int> answered{0};
    std::atomic<int> missed{0};
    // The asker sends WM_NULL every 100 ms and waits at most 1000 ms each time; a message not
    // handled within that time counts as missed.
    std::thread asker([&] {
        while (!done) {
            DWORD_PTR result = 0;
            if (::SendMessageTimeoutW(window, WM_NULL, 0, 0, SMTO_NORMAL, 1000, &result) != 0) {
                ++answered;
            } else {
                ++missed;
            }
            ::Sleep(100);
        }
    });
    {
        // The trickle runs until the 2.5 s dialogue bound and the listener until the 0.5 s connect
        // deadline, about 3 s in all, so at 100 ms a turn at least 10 answers are expected, and
        // none may be missed while the session waits.
        ScriptServer trickle;
        trickle.Repeat("2\r\n", 300);
        trickle.Start();
        EXPECT_EQ(RunAgainst(trickle.Port()).outcome, AdminSession::Outcome::kLimitHit);
        trickle.Stop();
        NeverAcceptingListener listener;
        EXPECT_EQ(RunAgainst(listener.Port(), "TEST").outcome, AdminSession::Outcome::kUnreachable);
    }
    // The flag ends the asker's loop, and joining it before DestroyWindow means no message is sent
    // to a destroyed window.
    done = true;
    asker.join();
    ::DestroyWindow(window);
    EXPECT_EQ(missed.load(), 0);
    EXPECT_GE(answered.load(), 10);
}
#endif

}  // namespace
}  // namespace pelorin::testing
