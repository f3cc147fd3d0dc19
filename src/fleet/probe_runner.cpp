#include "fleet/probe_runner.h"

#include <deque>
#include <system_error>
#include <utility>

#include "protocol/admin_session.h"
#include "protocol/admin_vocabulary.h"
#include "protocol/session_limits.h"

namespace pelorin {
namespace {

// Keeps what the session tells, on the worker thread, for the console to tell its pane later.
class LineRecorder : public SessionSink {
public:
    void Report(const std::string& text) override { Keep(ProbeLine::Kind::kReport, text); }
    void OnConnected() override { Keep(ProbeLine::Kind::kConnected, {}); }
    void OnDisconnected() override { Keep(ProbeLine::Kind::kDisconnected, {}); }

    void MoveInto(ProbeReport& report) {
        report.lines.assign(std::make_move_iterator(lines.begin()),
                            std::make_move_iterator(lines.end()));
        report.droppedLines = dropped;
    }

private:
    void Keep(ProbeLine::Kind kind, const std::string& text) {
        if (lines.size() == kMaxProbeLines) {
            lines.pop_front();
            ++dropped;
        }
        lines.push_back(ProbeLine{kind, text});
    }

    std::deque<ProbeLine> lines;
    std::size_t dropped = 0;
};

// The session is among those Stop cancels for as long as it runs.
class CancelScope {
public:
    CancelScope(ActiveSessions& sessions, AdminSession& session)
        : sessions(sessions), session(session) {
        sessions.Add(&session);
    }
    ~CancelScope() { sessions.Remove(&session); }
    CancelScope(const CancelScope&) = delete;
    CancelScope& operator=(const CancelScope&) = delete;

private:
    ActiveSessions& sessions;
    AdminSession& session;
};

}  // namespace

ProbeTarget TargetOf(const ServerEntry& server) {
    return {server.id, server.address, static_cast<unsigned>(server.port)};
}

void Replay(const std::vector<ProbeLine>& lines, SessionSink& sink) {
    for (const ProbeLine& line : lines) {
        switch (line.kind) {
            case ProbeLine::Kind::kReport:
                sink.Report(line.text);
                break;
            case ProbeLine::Kind::kConnected:
                sink.OnConnected();
                break;
            case ProbeLine::Kind::kDisconnected:
                sink.OnDisconnected();
                break;
        }
    }
}

ProbeRunner::ProbeRunner(Finished onFinished, SessionFactory makeSession)
    : onFinished(std::move(onFinished)), makeSession(std::move(makeSession)) {}

ProbeRunner::~ProbeRunner() {
    Stop();
}

ProbeRunner::StartResult ProbeRunner::Start(const ProbeTarget& target) {
    std::lock_guard<std::mutex> lock(mutex);
    if (stopping) return StartResult::kStopped;
    JoinFinished();
    if (workers.contains(target.id)) return StartResult::kBusy;
    if (workers.size() >= kMaxServers) return StartResult::kTooMany;
    Worker& worker = workers[target.id];
    try {
        // The worker waits for this lock before it looks at its entry.
        worker.thread = std::thread([this, target] { Probe(target); });
    } catch (const std::system_error&) {
        workers.erase(target.id);
        return StartResult::kNoThread;
    }
    return StartResult::kStarted;
}

bool ProbeRunner::Running(std::uint32_t id) const {
    std::lock_guard<std::mutex> lock(mutex);
    const auto found = workers.find(id);
    return found != workers.end() && !found->second.done;
}

void ProbeRunner::Stop() {
    std::map<std::uint32_t, Worker> joining;
    {
        std::lock_guard<std::mutex> lock(mutex);
        // Before the cancel: a run that the cancel ends sees it and is not reported.
        stopping = true;
    }
    sessions.CancelAll();
    {
        std::lock_guard<std::mutex> lock(mutex);
        joining.swap(workers);
    }
    // Outside the lock: a worker takes it once more to say it is done.
    for (auto& [id, worker] : joining) {
        if (worker.thread.joinable()) worker.thread.join();
    }
}

void ProbeRunner::JoinFinished() {
    for (auto it = workers.begin(); it != workers.end();) {
        if (!it->second.done) {
            ++it;
            continue;
        }
        // At most the rest of its callback, which only posts: the join does not wait on us.
        if (it->second.thread.joinable()) it->second.thread.join();
        it = workers.erase(it);
    }
}

void ProbeRunner::Probe(const ProbeTarget& target) {
    ProbeReport report;
    report.serverId = target.id;
    LineRecorder recorder;
    const auto started = std::chrono::steady_clock::now();
    try {
        const std::shared_ptr<AdminSession> session =
            makeSession ? makeSession(recorder) : AdminSession::Create(&recorder);
        {
            CancelScope scope(sessions, *session);
            session->Run(target.address, target.port, std::string(), std::string(kProbeKeyword));
            report.roundTrip = std::chrono::duration_cast<std::chrono::milliseconds>(
                std::chrono::steady_clock::now() - started);
            const SessionRecord& record = session->Record();
            report.outcome.ok = record.outcome == SessionOutcome::kCompleted;
            report.outcome.failure = session->LastFailure();
            report.outcome.session = record.outcome;
            // The console's message loop would show the server's close: here it is awaited.
            if (report.outcome.ok) session->DeliverNotifications(kCloseWaitMs);
        }
        // The recorder dies with this frame.
        session->SetSink(nullptr);
    } catch (...) {
        // A monitor that fails silently is worse than none: the probe counts as failed.
        report.sessionThrew = true;
        report.outcome = ProbeOutcome{};
    }
    recorder.MoveInto(report);
    report.finishedAt = std::chrono::system_clock::now();

    bool tell = false;
    {
        std::lock_guard<std::mutex> lock(mutex);
        tell = !stopping;
        // Done before the report goes out, so that whoever acts on it may start this
        // server's next probe at once. Stop joins done workers as well.
        const auto found = workers.find(target.id);
        if (found != workers.end()) found->second.done = true;
    }
    if (!tell) return;
    try {
        onFinished(std::move(report));
    } catch (...) {
        // The callback only posts to the window; a throw must not end the program from a
        // worker thread.
    }
}

}  // namespace pelorin
