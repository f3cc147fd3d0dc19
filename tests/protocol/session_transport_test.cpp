/*
 * Runs the line channel and AdminSession against a real loopback ScriptServer. The tests cover how
 * replies are built from raw bytes and split packets, how per-line deadlines, peer closes and
 * cancels end a wait, and what the sink is told each time. TransportTest starts the scripted
 * server inside Connect, so each test writes its whole script before calling it. A close
 * notification can arrive at a point that depends on timing, so tests first remove the close pair
 * with TakeCloseNotifications and then compare reports. Session tests use PumpNotificationsUntil
 * to receive the close the way an owner would.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "protocol/admin_session.h"
#include "session_test_support.h"

namespace pelorin::testing {
namespace {

// The report given when a send finds the connection gone. Tests expect it after a local close, a
// cancel, or a dead peer.
constexpr char kCannotSend[] = "ERR-無法傳遞回應，中斷連線";

// A connected line channel and its server, for the reads and sends one at a time.
class TransportTest : public ::testing::Test {
protected:
    // Overload for tests that change only the line deadline.
    void Connect(std::uint32_t timeoutMs = AdminSession::kDefaultReplyTimeoutMs) {
        SessionLimits limits;
        limits.lineTimeoutMs = timeoutMs;
        Connect(limits);
    }
    void Connect(const SessionLimits& limits) {
        // Start runs the script written so far, so every Send, Expect and Close must come before
        // Connect.
        server.Start();
        harness = std::make_unique<ChannelHarness>(sink, limits);
        channel = &harness->Channel();
        ASSERT_TRUE(harness->Connect("127.0.0.1", server.Port()));
    }

    ScriptServer server;
    RecordingSink sink;
    std::unique_ptr<ChannelHarness> harness;
    // Points into the harness and is valid only while harness lives.
    LineChannel* channel = nullptr;
};

// A peer's close is noticed either after the run (always on POSIX) or, on Windows, possibly
// already inside the line wait that it ends. Either way it is reported once, as this pair;
// the pairs are taken out of `events` and counted.
int TakeCloseNotifications(std::vector<std::string>& events) {
    // The index moves on only when no pair is removed, so back-to-back pairs are all found. For
    // example, {"a", "<OnDisconnected>", "中斷連線！"} becomes {"a"} and the function returns 1.
    int pairs = 0;
    for (std::size_t i = 0; i + 1 < events.size();) {
        if (events[i] == "<OnDisconnected>" && events[i + 1] == "中斷連線！") {
            events.erase(events.begin() + static_cast<std::ptrdiff_t>(i),
                         events.begin() + static_cast<std::ptrdiff_t>(i + 2));
            ++pairs;
        } else {
            ++i;
        }
    }
    return pairs;
}

// One reply case: the bytes the server sends, whether it closes afterwards, the expected code and
// kept text, and the reports in order.
struct ReplyCase {
    const char* name;
    std::string bytes;
    bool closeAfter;
    int code;
    std::string replyText;
    std::vector<std::string> reports;
};

// Lets gtest print a case by its name instead of its raw bytes.
void PrintTo(const ReplyCase& reply, std::ostream* out) {
    *out << reply.name;
}

class ReplyReaderTest : public TransportTest, public ::testing::WithParamInterface<ReplyCase> {};

TEST_P(ReplyReaderTest, AssemblesTheReplyAndItsCode) {
    const ReplyCase& reply = GetParam();
    server.Send(reply.bytes);
    if (reply.closeAfter) server.Close();
    Connect();
    EXPECT_EQ(channel->ReadReply(), reply.code);
    EXPECT_EQ(channel->ReplyText(), reply.replyText);
    // With no close scripted no pair may appear. With a close there may be one, since it can land
    // inside the wait on Windows.
    EXPECT_LE(TakeCloseNotifications(sink.events), reply.closeAfter ? 1 : 0);
    EXPECT_EQ(sink.events, reply.reports);
}

// Kept text joins the lines of a reply with "\n". A line whose code differs, such as "251 b", does
// not end the reply. Short pieces before a full line join with no separator, so "2" and "20 ready"
// read as 220. CR is dropped anywhere and a bare LF ends a line. The code is read like atoi,
// skipping a leading blank and giving 0 with no digits. Only the report doubles "%". A reply cut
// short by the close yields 0, with the text of its complete lines kept.
const ReplyCase kReplies[] = {
    {"MultiLine",
     "250-first\r\n250-second\r\n250 last\r\n",
     false,
     250,
     "250-first\n250-second\n250 last",
     {"|||250-first", "|||250-second", "|||250 last"}},
    {"ForeignCodeInside",
     "250-a\r\n251 b\r\n250-c\r\n250 end\r\n",
     false,
     250,
     "250-a\n251 b\n250-c\n250 end",
     {"|||250-a", "|||251 b", "|||250-c", "|||250 end"}},
    {"ThreeCharacters", "250\r\n", false, 250, "250", {"|||250"}},
    {"EmptyLineFirst", "\r\n220 ready\r\n", false, 220, "220 ready", {"|||", "|||220 ready"}},
    {"ShortLinesJoinWithoutSeparator",
     "2\r\n20 ready\r\n",
     false,
     220,
     "220 ready",
     {"|||2", "|||20 ready"}},
    {"CrDroppedAnywhere", "2\r5\r0 O\rK\r\n", false, 250, "250 OK", {"|||250 OK"}},
    {"BareLfEndsALine", "250 unix\n", false, 250, "250 unix", {"|||250 unix"}},
    {"PercentDoubledInReportOnly", "250 a%b\r\n", false, 250, "250 a%b", {"|||250 a%%b"}},
    {"NoDigits", "ABC\r\n", false, 0, "ABC", {"|||ABC"}},
    {"LeadingBlankLikeAtoi", " 25 x\r\n", false, 25, " 25 x", {"||| 25 x"}},
    {"Cp950Decoded", "250 \xa4\xa4\xa4\xe5\r\n", false, 250, "250 中文", {"|||250 中文"}},
    {"InvalidBytesReplaced",
     "250 \xff\xa4\r\n",
     false,
     250,
     "250 \xEF\xBF\xBD\xEF\xBF\xBD",
     {"|||250 \xEF\xBF\xBD\xEF\xBF\xBD"}},
    // A reply that a failed read cut short is no reply, whatever its first line said.
    {"CutShortIsNoReply", "354-a\r\n354-b", true, 0, "354-a\n", {"|||354-a"}},
    {"NothingArrives", "", true, 0, "", {}},
};

INSTANTIATE_TEST_SUITE_P(Replies, ReplyReaderTest, ::testing::ValuesIn(kReplies),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(TransportTest, LinesSplitAcrossPacketsJoinedAndFollowingRepliesKept) {
    // A 100000-byte line arrives split over several sends with pauses between them, and the next
    // reply comes in the same send as its end.
    const std::string longText(100000, 'x');
    server.Send("25")
        .Silence(50)
        .Send("0-pa")
        .Silence(50)
        .Send("rt\r\n250 ")
        .Send(longText + "\r\n220 next\r\n");
    // Lines this long are cut by default; the joining is what is tested here.
    SessionLimits limits;
    // The limit is exactly "250 " plus the text, so this line is not cut.
    limits.maxLineBytes = longText.size() + 4;
    Connect(limits);
    EXPECT_EQ(channel->ReadReply(), 250);
    EXPECT_EQ(channel->ReplyText(), "250-part\n250 " + longText);
    // The following reply arrived together with the long line and must still be buffered for this
    // read.
    EXPECT_EQ(channel->ReadReply(), 220);
    EXPECT_EQ(channel->ReplyText(), "220 next");
}

// pelorin-admin's way: every line reported as it comes, a CR inside a line among them, and
// nothing of the reply kept but its last line. The code is read as ever, without the CR.
TEST_F(TransportTest, AStreamingOwnerGetsInnerCrAndOnlyTheLastLineIsKept) {
    server.Send("250-cr\rmid\r\n2\r50 end\r\r\n220 next\r\n");
    Connect();
    // With keeping off, ReplyText stays empty. With inner CR on, a CR inside a line stays in the
    // reports and in LastReplyLine. From "2\r50 end\r\r\n" only the final CR LF is taken as the
    // line end, yet the code still reads as 250.
    channel->SetKeepsReplyText(false);
    channel->SetReportsInnerCr(true);
    EXPECT_EQ(channel->ReadReply(), 250);
    EXPECT_EQ(channel->ReplyText(), "");
    EXPECT_EQ(channel->LastReplyLine(), "2\r50 end\r");
    EXPECT_EQ(sink.events, (std::vector<std::string>{"|||250-cr\rmid", "|||2\r50 end\r"}));
    EXPECT_EQ(channel->ReadReply(), 220);
    EXPECT_EQ(channel->LastReplyLine(), "220 next");
}

TEST(ReplyDeadlineTest, DefaultIsTenSeconds) {
    // Create with no arguments uses 10000 ms as the reply deadline.
    EXPECT_EQ(AdminSession::Create()->ReplyTimeoutMs(), 10000u);
}

TEST_F(TransportTest, SilentServerTimesOutAndThePartialLineIsDropped) {
    // "220 par" is followed by 1.5 s of silence against a 300 ms deadline. The wait fails with
    // code 0 and reports nothing, and the partial text is thrown away.
    server.Send("220 par").Silence(1500).SendLine("tial").SendLine("250 next");
    Connect(300);
    EXPECT_EQ(channel->ReadReply(), 0);
    EXPECT_EQ(channel->ReplyText(), "");
    EXPECT_TRUE(sink.events.empty());

    std::string line;
    bool read = false;
    // Each ReadLine has its own 300 ms deadline, so 20 tries cover about 6 s, well past the 1.2 s
    // of silence left. The first line then read is "tial" alone.
    for (int attempt = 0; attempt < 20 && !read; ++attempt) read = channel->ReadLine(line);
    ASSERT_TRUE(read);
    EXPECT_EQ(line, "tial");
}

TEST_F(TransportTest, EveryLineGetsAFreshDeadline) {
    // Four lines, each well inside the deadline, together well beyond it.
    server.Silence(600)
        .SendLine("250-a")
        .Silence(600)
        .SendLine("250-b")
        .Silence(600)
        .SendLine("250-c")
        .Silence(600)
        .SendLine("250 d");
    // Each gap of 600 ms fits the 1500 ms deadline, but their 2400 ms total does not, so a single
    // deadline for the whole reply would fail.
    Connect(1500);
    EXPECT_EQ(channel->ReadReply(), 250);
    EXPECT_EQ(channel->ReplyText(), "250-a\n250-b\n250-c\n250 d");
}

TEST_F(TransportTest, SentLineReportedWithPercentDoubled) {
    server.Expect("HELO a%b");
    Connect();
    // The server expects a single "%" on the wire; only the report doubles it.
    EXPECT_TRUE(channel->Send("HELO a%b", "HELO a%b"));
    EXPECT_TRUE(server.WaitForScript(5000));
    EXPECT_EQ(server.Failure(), "");
    EXPECT_EQ(sink.events, std::vector<std::string>{"HELO a%%b"});
}

TEST_F(TransportTest, AfterCloseSocketReadsFailAndSendsReport) {
    server.Send("220 first\r\n220 second\r\n");  // one packet: both lines arrive together
    Connect();
    std::string line;
    ASSERT_TRUE(channel->ReadLine(line));
    EXPECT_EQ(line, "220 first");
    channel->Close();
    // Close throws away buffered data, so the second line is lost even though it arrived in the
    // same packet as the first.
    EXPECT_FALSE(channel->ReadLine(line));  // the second line went with the socket
    EXPECT_TRUE(channel->IsBroken());
    EXPECT_FALSE(channel->Send("QUIT", "QUIT"));
    // The failed read reports nothing; only the failed send reports kCannotSend.
    EXPECT_EQ(sink.events, (std::vector<std::string>{"|||220 first", kCannotSend}));
}

TEST_F(TransportTest, IsBrokenOnlyOnceNothingIsLeftAfterThePeersClose) {
    server.SendLine("1").SendLine("2").Close();
    Connect();
    std::string line;
    ASSERT_TRUE(channel->ReadLine(line));
    EXPECT_EQ(line, "1");
    ASSERT_TRUE(server.WaitForScript(5000));
    // The pause lets the peer's close reach this side while "2" is still buffered.
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    EXPECT_FALSE(channel->IsBroken());  // the second line is still there
    ASSERT_TRUE(channel->ReadLine(line));
    EXPECT_EQ(line, "2");
    // The channel counts as broken only after the peer has closed and its buffered lines are used
    // up.
    EXPECT_TRUE(channel->IsBroken());
    EXPECT_FALSE(channel->Send("QUIT", "QUIT"));
    EXPECT_EQ(sink.events.back(), kCannotSend);
}

TEST(ConnectTest, RefusedConnectReportsAndFails) {
    RecordingSink sink;
    const auto session = AdminSession::Create(&sink);
    // Nothing listens on UnusedLoopbackPort, so the connect is refused. Run returns false and
    // gives the single connect-failure report, with no connect or close events.
    EXPECT_FALSE(session->Run("127.0.0.1", UnusedLoopbackPort(), "pw", "TEST", "", ""));
    EXPECT_EQ(sink.events, std::vector<std::string>{"ERR-無法連線到遠端伺服器"});
    EXPECT_TRUE(SessionInternals::IsBroken(*session));
}

TEST(ConnectTest, WorksWithoutASink) {
    ScriptServer server;
    Greet(server).Expect("QUIT").SendLine("221 bye").Close();
    server.Start();
    const auto session = AdminSession::Create();
    EXPECT_TRUE(session->Run("127.0.0.1", server.Port(), "", "TEST", "", ""));
    EXPECT_TRUE(server.WaitForScript(5000));
    EXPECT_EQ(server.Failure(), "");
    // Delivering both notifications by hand checks that they too work without a sink.
    SessionInternals::Connected(*session);
    SessionInternals::Closed(*session);
}

TEST(NotificationTest, ConnectHandlerReportsInOrder) {
    RecordingSink sink;
    const auto session = AdminSession::Create(&sink);
    SessionInternals::Connected(*session);
    // The sink's connect event comes before the connect note.
    EXPECT_EQ(sink.events, (std::vector<std::string>{"<OnConnected>", "連線到 SMTP 伺服器..."}));
}

struct PeerEnd {
    const char* name;
    bool reset;
};

void PrintTo(const PeerEnd& end, std::ostream* out) {
    *out << end.name;
}

class PeerEndTest : public ::testing::TestWithParam<PeerEnd> {};

TEST_P(PeerEndTest, MidDialogueEndsWithTheStateReportThenTheCloseNotification) {
    ScriptServer server;
    // "334 pass" is sent with no line end before the peer ends, so the account reply never
    // completes. The session reports the 334 error, and the close follows as a single pair. Both
    // an orderly close and a reset must give the same reports.
    Greet(server).Expect("ADMN").Send("334 pass");
    if (GetParam().reset) {
        server.Reset();
    } else {
        server.Close();
    }
    server.Start();
    RecordingSink sink;
    const auto session = AdminSession::Create(&sink);
    EXPECT_TRUE(session->Run("127.0.0.1", server.Port(), "pw", "QUSR", "", ""));
    const std::vector<std::string> reports = {"|||220 pelorin test", "HELO " + HostNameForHelo(),
                                              "|||250 hello", "ADMN",
                                              "ERR-無效的回應(帳號錯誤),期望的回應為334"};
    PumpNotificationsUntil(*session, [&] { return sink.Has("<OnDisconnected>"); });
    EXPECT_EQ(TakeCloseNotifications(sink.events), 1);
    EXPECT_EQ(sink.events, reports);
}

INSTANTIATE_TEST_SUITE_P(Ends, PeerEndTest,
                         ::testing::Values(PeerEnd{"OrderlyClose", false}, PeerEnd{"Reset", true}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(PeerEndTest, CloseMidGreetingLineDropsThePartialLine) {
    ScriptServer server;
    // The unterminated "220 hel" is dropped, so no received line is reported, only the greeting
    // error.
    server.Send("220 hel").Close();
    server.Start();
    RecordingSink sink;
    const auto session = AdminSession::Create(&sink);
    EXPECT_TRUE(session->Run("127.0.0.1", server.Port(), "pw", "TEST", "", ""));
    PumpNotificationsUntil(*session, [&] { return sink.Has("<OnDisconnected>"); });
    EXPECT_EQ(TakeCloseNotifications(sink.events), 1);
    EXPECT_EQ(sink.events,
              std::vector<std::string>{"ERR-無效的回應(伺服器名稱無法解析),期望的回應為220"});
}

TEST(PeerEndTest, ConnectionFoundDeadBeforeASend) {
    ScriptServer server;
    server.Send("220 bye\r\n").Close();
    server.Start();
    RecordingSink sink;
    // Give the server's close time to arrive before HELO goes out.
    sink.onReport = [](const std::string&) {
        std::this_thread::sleep_for(std::chrono::milliseconds(500));
    };
    const auto session = AdminSession::Create(&sink);
    EXPECT_TRUE(session->Run("127.0.0.1", server.Port(), "pw", "TEST", "", ""));
    EXPECT_EQ(sink.events, (std::vector<std::string>{"|||220 bye", kCannotSend, kHeloRefused}));
    server.Stop();
    // An empty Received shows HELO never reached the wire.
    EXPECT_EQ(server.Received(), "");
}

TEST(CancelTest, FromAnotherThreadEndsTheWaitAtOnce) {
    ScriptServer server;
    server.SendLine("220 hi").Expect("HELO " + HostNameForHelo()).Silence(30000);
    server.Start();
    RecordingSink sink;
    std::atomic<bool> waiting{false};
    // The canceller waits for the HELO report and then 200 ms more, so Cancel lands inside the
    // reply wait and not before it.
    sink.onReport = [&](const std::string& text) {
        if (text.rfind("HELO ", 0) == 0) waiting = true;
    };
    const auto session = AdminSession::Create(&sink, 60000);
    std::thread canceller([&] {
        while (!waiting) std::this_thread::sleep_for(std::chrono::milliseconds(10));
        std::this_thread::sleep_for(std::chrono::milliseconds(200));  // into the line wait
        session->Cancel();
    });
    const auto started = std::chrono::steady_clock::now();
    EXPECT_TRUE(session->Run("127.0.0.1", server.Port(), "pw", "TEST", "", ""));
    const auto took = std::chrono::steady_clock::now() - started;
    canceller.join();
    // Without the cancel the run would last until the 60 s line deadline.
    EXPECT_LT(took, std::chrono::seconds(20));
    EXPECT_EQ(sink.events.back(), kHeloRefused);
    EXPECT_TRUE(SessionInternals::IsBroken(*session));
}

TEST(CancelTest, FromAHandlerInsideTheRun) {
    ScriptServer server;
    server.SendLine("220 hi").Silence(30000);
    server.Start();
    RecordingSink sink;
    const auto session = AdminSession::Create(&sink);
    sink.onReport = [&](const std::string& text) {
        // A Cancel from the run's own report callback makes the next send fail, and the HELO reply
        // is then reported as refused.
        if (text == "|||220 hi") session->Cancel();
    };
    EXPECT_TRUE(session->Run("127.0.0.1", server.Port(), "pw", "TEST", "", ""));
    EXPECT_EQ(sink.events, (std::vector<std::string>{"|||220 hi", kCannotSend, kHeloRefused}));
}

TEST(LifetimeTest, OwnerLettingGoDuringRunDoesNotDestroyTheSession) {
    ScriptServer server;
    Greet(server).Expect("QUIT").SendLine("221 bye").Close();
    server.Start();
    RecordingSink sink;
    std::shared_ptr<AdminSession> owner = AdminSession::Create(&sink);
    const std::weak_ptr<AdminSession> watch = owner;
    AdminSession* const session = owner.get();
    bool runningInside = false;
    bool secondRunAccepted = true;
    // Inside the run, IsRunning is true and a second Run is refused. The owner's reference is
    // released at this point, yet the session must stay alive until the outer Run returns, and
    // only then is it destroyed.
    sink.onReport = [&](const std::string& text) {
        if (text != "|||250 hello") return;
        runningInside = session->IsRunning();
        secondRunAccepted = session->Run("127.0.0.1", server.Port(), "pw", "TEST", "", "");
        owner.reset();  // what a console does when it starts the next command
    };
    EXPECT_TRUE(session->Run("127.0.0.1", server.Port(), "pw", "TEST", "", ""));
    EXPECT_TRUE(runningInside);
    EXPECT_FALSE(secondRunAccepted);
    // The run still completes its dialogue after the owner let go.
    EXPECT_EQ(sink.events.back(), "完成！");
    EXPECT_TRUE(watch.expired());
}

TEST(LifetimeTest, OwnerLettingGoInTheCloseNotification) {
    ScriptServer server;
    Greet(server).Expect("QUIT").SendLine("221 bye").Close();
    server.Start();
    RecordingSink sink;
    std::shared_ptr<AdminSession> owner = AdminSession::Create(&sink);
    const std::weak_ptr<AdminSession> watch = owner;
    EXPECT_TRUE(owner->Run("127.0.0.1", server.Port(), "pw", "TEST", "", ""));
    EXPECT_FALSE(owner->IsRunning());
    // The owner is released inside the close handler. The session must outlive the handler long
    // enough to report the close note last, and it must be destroyed afterwards.
    sink.onDisconnected = [&] { owner.reset(); };
    // The pump is given a reference taken before the reset, because owner is empty once the
    // handler has run.
    AdminSession& session = *owner;
    PumpNotificationsUntil(session, [&] { return sink.Has("<OnDisconnected>"); });
    EXPECT_EQ(sink.events.back(), "中斷連線！");
    EXPECT_TRUE(watch.expired());
}

#ifdef _WIN32
// Counts timer callbacks; it is atomic because the tests also share other threads.
std::atomic<int> timerTicks{0};

void CALLBACK CountTimerTick(HWND, UINT, UINT_PTR, DWORD) {
    ++timerTicks;
}

TEST(LineWaitTest, WindowMessagesKeepFlowingWhileAReplyIsAwaited) {
    ScriptServer server;
    server.Silence(500)
        .SendLine("220 late")
        .Expect("HELO " + HostNameForHelo())
        .SendLine("250 hi")
        .Expect("QUIT")
        .SendLine("221 bye")
        .Close();
    server.Start();
    RecordingSink sink;
    int ticksAtGreeting = -1;
    sink.onReport = [&](const std::string& text) {
        // Records the tick count when the late greeting arrives.
        if (text == "|||220 late") ticksAtGreeting = timerTicks;
    };
    const auto session = AdminSession::Create(&sink);
    timerTicks = 0;
    // A thread timer with no window is delivered through this thread's message queue, so it ticks
    // only if Run keeps dispatching messages while it waits.
    const UINT_PTR timer = SetTimer(nullptr, 0, 50, &CountTimerTick);
    EXPECT_TRUE(session->Run("127.0.0.1", server.Port(), "pw", "TEST", "", ""));
    KillTimer(nullptr, timer);
    // The greeting comes 500 ms late and the timer fires every 50 ms, so at least one tick must
    // have been dispatched during the wait.
    EXPECT_GT(ticksAtGreeting, 0);
    EXPECT_EQ(sink.events.back(), "完成！");
}
#endif

}  // namespace
}  // namespace pelorin::testing
