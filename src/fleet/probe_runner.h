#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "fleet/server_states.h"
#include "protocol/active_sessions.h"
#include "protocol/session_sink.h"

namespace pelorin {

class AdminSession;

// The server one probe goes to.
struct ProbeTarget {
    std::uint32_t id = 0;
    std::string address;
    unsigned port = kDefaultServerPort;
};

// The server of a list entry (its port checked by the list's rules).
ProbeTarget TargetOf(const ServerEntry& server);

// One thing a probe's session told its sink, to be told again to the console's (Replay).
struct ProbeLine {
    enum class Kind { kReport, kConnected, kDisconnected };
    Kind kind = Kind::kReport;
    // kReport: the report in the pane's grammar (a format text).
    std::string text;
};

// A probe's conversation keeps at most its last this many lines: the pane keeps only its last
// few hundred entries anyway, and a server that sends a quarter of a million continuation
// lines (the session's own bound) must not make the console hold them all.
inline constexpr std::size_t kMaxProbeLines = 1000;

// One finished probe.
struct ProbeReport {
    std::uint32_t serverId = 0;
    ProbeOutcome outcome;
    // Creating or running the session threw (the console's "連線異常"); outcome is a failure.
    bool sessionThrew = false;
    // From the start of the connect to the end of the dialogue.
    std::chrono::milliseconds roundTrip{0};
    // Wall clock, for ServerStates::Apply.
    std::chrono::system_clock::time_point finishedAt{};
    // The conversation as it went, the server's close after a completed dialogue included;
    // lines beyond kMaxProbeLines are dropped from the front and counted.
    std::vector<ProbeLine> lines;
    std::size_t droppedLines = 0;
};

// Tells `sink` a probe's conversation as its session told it.
void Replay(const std::vector<ProbeLine>& lines, SessionSink& sink);

// Runs TEST probes of several servers at the same time, each on a worker thread of its own, so
// that a server that never answers (its probe lasts the session's 10 s line deadline) delays
// no other. A thread per running probe rather than a pool: probes wait on the network, not on
// the processor, and any pool smaller than the fleet would let a few silent servers hold up
// the rest; one probe at a time per server and at most kMaxServers servers bound the threads.
//
// Thread rules: Start, Running and Stop are called on one thread (the console's window
// thread). The finished callback is called on the worker thread: the console posts the report
// to its window (PostMessage, never SendMessage: Start and Stop join workers) and acts on it
// there. It must not call the runner.
//
// The console's round, on its window thread: ServerStates and ProbeSchedule take the list
// whenever it changes (Sync); each second every id of ProbeSchedule::TakeDue goes to Start
// (TargetOf its entry), and a click to TakeNow and then Start; a Start that is refused ends
// the schedule's probe at once (Finished). A posted report: ProbeSchedule::Finished, then
// ServerStates::Apply, whose transition picks the pane's share (PaneShareOf: the lines told
// again through Replay, each named with NamedReport) and whether the alarm sounds; the tray
// shows ServerStates::Worst. At exit, Stop before the window goes.
class ProbeRunner {
public:
    using Finished = std::function<void(ProbeReport report)>;
    // Makes each probe's session, reporting to `sink`; real sessions unless tests want others.
    using SessionFactory = std::function<std::shared_ptr<AdminSession>(SessionSink& sink)>;

    explicit ProbeRunner(Finished onFinished, SessionFactory makeSession = {});
    // Stop().
    ~ProbeRunner();
    ProbeRunner(const ProbeRunner&) = delete;
    ProbeRunner& operator=(const ProbeRunner&) = delete;

    enum class StartResult {
        kStarted,
        kBusy,      // this server's previous probe still runs
        kStopped,   // Stop was called: the program is ending
        kTooMany,   // kMaxServers probes run already
        kNoThread,  // the system gave no thread
    };
    StartResult Start(const ProbeTarget& target);
    // A probe of server `id` has started and its report has not yet gone to the callback.
    bool Running(std::uint32_t id) const;
    // The program is ending: every running session is cancelled (its waits return at once)
    // and every worker joined, so it returns within moments whatever the servers do. Probes
    // it cancelled are not reported, and no callback runs once it has returned.
    void Stop();

private:
    struct Worker {
        std::thread thread;
        bool done = false;
    };

    void Probe(const ProbeTarget& target);
    // Joins the workers whose report has gone out; called with `mutex` held.
    void JoinFinished();

    const Finished onFinished;
    const SessionFactory makeSession;
    ActiveSessions sessions;
    mutable std::mutex mutex;
    std::map<std::uint32_t, Worker> workers;
    bool stopping = false;
};

}  // namespace pelorin
