/*
 * Exercises ProbeRunner, which runs server probes on workers and hands each finished ProbeReport
 * to a Finished callback. GoodServer supplies a target that completes a greeting, hello and QUIT
 * exchange: a scripted server on Windows builds and a reference server process elsewhere. Reports
 * collects the callbacks under a mutex and lets the test thread wait for one server's report by
 * id. The tests check that a silent server holds up no other probe and that Stop returns promptly.
 * They also check that reports carry the conversation and the failure cause, that a flood of lines
 * is trimmed from the front, and that a session factory that throws still yields a report.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <new>
#include <optional>
#include <string>
#include <vector>

#include "fleet/probe_runner.h"
#include "protocol/session_limits.h"
#include "support/recording_sink.h"
#include "support/script_server.h"

#ifdef _WIN32
#include "win/sockets_scope.h"
#else
#include "support/refserver_process.h"
#endif

namespace pelorin {
namespace {

using Clock = std::chrono::steady_clock;
using std::chrono::milliseconds;

// A server that answers probes: the reference server natively, a scripted one under Wine,
// where the reference server does not run.
class GoodServer {
public:
    GoodServer() {
#ifdef _WIN32
        // Every client gets a 220 greeting, then any one line (the hello) is answered with 250,
        // then QUIT gets 221 and the connection closes, which is the whole exchange a successful
        // probe needs.
        script.ForEveryClient()
            .SendLine("220 ready")
            .ExpectAnyLine()
            .SendLine("250 hello")
            .Expect("QUIT")
            .SendLine("221 bye")
            .Close();
        script.Start();
#endif
    }
    // Tests assert this before probing, so a server that failed to come up stops the test instead
    // of showing up as a failed probe.
    bool Running() const {
#ifdef _WIN32
        return script.IsListening();
#else
        return server.Running();
#endif
    }
    // The id comes back as the report's serverId, which Reports::Next filters on.
    ProbeTarget Target(std::uint32_t id) const {
#ifdef _WIN32
        return {id, "127.0.0.1", script.Port()};
#else
        return {id, server.Host(), server.Port()};
#endif
    }

private:
#ifdef _WIN32
    testing::ScriptServer script;
#else
    testing::RefServerInstance server{"admin-secret"};
#endif
};

// Takes the reports from the workers and hands them to the test thread.
class Reports {
public:
    ProbeRunner::Finished Callback() {
        // Runs on the runner's workers and captures this. Each test declares Reports before the
        // ProbeRunner, so the runner is destroyed first.
        return [this](ProbeReport report) {
            std::lock_guard<std::mutex> lock(mutex);
            reports.push_back(std::move(report));
            // Wakes every waiting Next; each waiter's predicate decides whether the new report is
            // for its id.
            arrived.notify_all();
        };
    }
    // The next report of server `id`, within `limit`.
    std::optional<ProbeReport> Next(std::uint32_t id, Clock::duration limit) {
        std::unique_lock<std::mutex> lock(mutex);
        std::optional<ProbeReport> found;
        // The predicate is checked before the first wait, so a report that arrived earlier is
        // found at once. Reports of other ids stay queued for later calls, and if nothing matches
        // within limit the optional comes back empty.
        arrived.wait_for(lock, limit, [&] {
            for (auto it = reports.begin(); it != reports.end(); ++it) {
                if (it->serverId != id) continue;
                // Takes the earliest matching report and returns straight away, because erase
                // invalidates the iterator.
                found = std::move(*it);
                reports.erase(it);
                return true;
            }
            return false;
        });
        return found;
    }
    // Counts only reports that no Next call has taken.
    std::size_t Count() {
        std::lock_guard<std::mutex> lock(mutex);
        return reports.size();
    }

private:
    std::mutex mutex;
    std::condition_variable arrived;
    std::vector<ProbeReport> reports;
};

// Well inside the session's line deadline, which is what a silent server costs a probe: a
// probe that waited for another server's could not finish within it.
constexpr Clock::duration kWellWithinLineDeadline = milliseconds(kLineTimeoutMs / 2);

class ProbeRunnerTest : public ::testing::Test {
protected:
#ifdef _WIN32
    // A fixture member, so it is constructed before and destroyed after every socket a test body
    // makes.
    const win::SocketsScope sockets;
#endif
};

// Server 2's probe is started first and stays stuck on the silent server. Three probes of server 1
// must each report within half the line deadline while server 2's probe keeps running.
TEST_F(ProbeRunnerTest, AServerThatNeverAnswersDelaysNoOtherAndStoppingIsPrompt) {
    GoodServer good;
    ASSERT_TRUE(good.Running());
    // Accepts and says nothing: its probe waits out the session's line deadline.
    testing::ScriptServer blackHole;
    blackHole.Silence(60000);
    blackHole.Start();

    Reports reports;
    ProbeRunner runner(reports.Callback());
    ASSERT_EQ(runner.Start({2, "127.0.0.1", blackHole.Port()}), ProbeRunner::StartResult::kStarted);
    // A second Start for an id whose probe is still running is refused rather than queued.
    EXPECT_EQ(runner.Start({2, "127.0.0.1", blackHole.Port()}), ProbeRunner::StartResult::kBusy);

    for (int round = 0; round < 3; ++round) {
        ASSERT_EQ(runner.Start(good.Target(1)), ProbeRunner::StartResult::kStarted) << round;
        // Next consumes the report, so each round waits for a fresh one.
        const std::optional<ProbeReport> report = reports.Next(1, kWellWithinLineDeadline);
        ASSERT_TRUE(report) << "round " << round;
        EXPECT_TRUE(report->outcome.ok) << round;
        EXPECT_EQ(report->outcome.failure, SessionFailure::kNone);
        EXPECT_LT(report->roundTrip, milliseconds(kLineTimeoutMs));
        EXPECT_TRUE(runner.Running(2)) << round;
    }

    const Clock::time_point stopping = Clock::now();
    runner.Stop();
    // Stop must not wait out the silent probe's line deadline.
    EXPECT_LT(Clock::now() - stopping, kWellWithinLineDeadline);
    EXPECT_FALSE(runner.Running(2));
    // The probe that the stop cancelled is not reported, and nothing starts any more.
    EXPECT_EQ(reports.Count(), 0u);
    // Once stopped, the runner refuses new probes with kStopped instead of starting them.
    EXPECT_EQ(runner.Start(good.Target(1)), ProbeRunner::StartResult::kStopped);
}

TEST_F(ProbeRunnerTest, ReportsTheConversationAndWhyAProbeFailed) {
    GoodServer good;
    ASSERT_TRUE(good.Running());
    Reports reports;
    ProbeRunner runner(reports.Callback());
    ServerEntry nothingListens;
    nothingListens.id = 9;
    nothingListens.address = "127.0.0.1";
    // A loopback port with no listener, so the connection attempt is refused.
    nothingListens.port = testing::UnusedLoopbackPort();
    ASSERT_EQ(runner.Start(good.Target(1)), ProbeRunner::StartResult::kStarted);
    // Both probes run at once; each is then collected by its own id.
    ASSERT_EQ(runner.Start(TargetOf(nothingListens)), ProbeRunner::StartResult::kStarted);

    const std::optional<ProbeReport> up = reports.Next(1, kWellWithinLineDeadline);
    ASSERT_TRUE(up);
    testing::RecordingSink sink;
    Replay(up->lines, sink);
    ASSERT_FALSE(sink.events.empty());
    // rfind with position 0 tests for a prefix: the first recorded event must start with the
    // server's 220 reply.
    EXPECT_EQ(sink.events.front().rfind("|||220 ", 0), 0u) << sink.events.front();
    EXPECT_TRUE(sink.Has("QUIT"));
    // The server's close after the farewell, as the console's pane has always shown it.
    EXPECT_TRUE(sink.Has("<OnDisconnected>"));
    // A short exchange stays under the line cap, so nothing is dropped.
    EXPECT_EQ(up->droppedLines, 0u);
    EXPECT_FALSE(up->sessionThrew);

    const std::optional<ProbeReport> down = reports.Next(9, kWellWithinLineDeadline);
    ASSERT_TRUE(down);
    EXPECT_FALSE(down->outcome.ok);
    EXPECT_EQ(down->outcome.failure, SessionFailure::kRefused);
    EXPECT_EQ(down->outcome.session, SessionOutcome::kUnreachable);
    testing::RecordingSink failed;
    Replay(down->lines, failed);
    ASSERT_FALSE(failed.events.empty());
    // A failed probe's replay ends with an error line.
    EXPECT_EQ(failed.events.back().rfind("ERR-", 0), 0u) << failed.events.back();
    // Its report went out before the next probe of it may start.
    EXPECT_FALSE(runner.Running(9));
    // Probe 9 is no longer running, so it can start again right away and report again.
    EXPECT_EQ(runner.Start(TargetOf(nothingListens)), ProbeRunner::StartResult::kStarted);
    EXPECT_TRUE(reports.Next(9, kWellWithinLineDeadline));
}

TEST_F(ProbeRunnerTest, AFloodOfReplyLinesKeepsTheLastOnesAndCountsTheRest) {
    testing::ScriptServer flood;
    std::string greeting;
    // 1500 continuation lines ahead of the final greeting, far more than a report keeps.
    for (int i = 0; i < 1500; ++i) greeting += "220-line " + std::to_string(i) + "\r\n";
    flood.Send(greeting)
        .SendLine("220 ready")
        .ExpectAnyLine()
        .SendLine("250 hello")
        .Expect("QUIT")
        .SendLine("221 bye")
        .Close();
    flood.Start();
    Reports reports;
    ProbeRunner runner(reports.Callback());
    ASSERT_EQ(runner.Start({4, "127.0.0.1", flood.Port()}), ProbeRunner::StartResult::kStarted);
    const std::optional<ProbeReport> report = reports.Next(4, kWellWithinLineDeadline);
    ASSERT_TRUE(report);
    EXPECT_TRUE(report->outcome.ok);
    // The report holds exactly the cap, with the oldest lines removed.
    ASSERT_EQ(report->lines.size(), kMaxProbeLines);
    // The front went, the end with its failure or farewell stayed.
    EXPECT_GE(report->droppedLines, 1500u + 1 - kMaxProbeLines);
    EXPECT_NE(report->lines.front().text, "|||220-line 0");
    testing::RecordingSink sink;
    Replay(report->lines, sink);
    // The last flood line survives, along with the later exchange and the disconnect.
    EXPECT_TRUE(sink.Has("|||220-line 1499"));
    EXPECT_TRUE(sink.Has("QUIT"));
    EXPECT_TRUE(sink.Has("<OnDisconnected>"));
}

TEST_F(ProbeRunnerTest, ASessionThatCannotBeMadeIsAFailedProbe) {
    Reports reports;
    // The session factory throws, so no session exists; the runner must still deliver a report
    // that marks the throw.
    ProbeRunner runner(reports.Callback(), [](SessionSink&) -> std::shared_ptr<AdminSession> {
        throw std::bad_alloc();
    });
    ASSERT_EQ(runner.Start({3, "127.0.0.1", 25}), ProbeRunner::StartResult::kStarted);
    const std::optional<ProbeReport> report = reports.Next(3, kWellWithinLineDeadline);
    ASSERT_TRUE(report);
    EXPECT_TRUE(report->sessionThrew);
    EXPECT_FALSE(report->outcome.ok);
}

}  // namespace
}  // namespace pelorin
