/*
 * Runs watch mode: one thread per target probes on its own schedule and prints a status line per
 * probe. When a metrics file is named, each result is also recorded there, while the calling
 * thread waits for an interrupt. Watcher owns the threads, a stopping flag guarded by stateLock
 * with a condition variable that wakes waiting threads, and the ActiveSessions through which
 * probes in flight are cancelled. An output mutex keeps lines from different threads apart.
 * RunWatch calls Start before waiting and Stop afterwards, and the destructor calls Stop as well.
 */
#include "watch_runner.h"

#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <optional>
#include <system_error>
#include <thread>

#include "metrics_file_writer.h"
#include "watch_schedule.h"

namespace pelorin::admin {

namespace {

// The slice passed to InterruptWatch::Sleep; RunWatch keeps sleeping while Sleep returns true.
constexpr std::uint32_t kInterruptPollMs = 60 * 1000;

// Wall-clock seconds since the epoch, used for the metrics timestamps; scheduling uses the steady
// clock instead.
double UnixSeconds() {
    return std::chrono::duration<double>(std::chrono::system_clock::now().time_since_epoch())
        .count();
}

class Watcher {
public:
    Watcher(const WatchSetup& setup, LinePrinter& printer, const Messages& texts)
        : setup(setup), printer(printer) {
        // One ProbeMetrics per target, in target order, so the index passed to Record names
        // targets[index].
        if (!setup.metricsFile.empty()) {
            std::vector<ProbeMetrics> servers;
            for (const WatchTarget& target : setup.targets) {
                ProbeMetrics metrics;
                metrics.server = target.name;
                metrics.port = target.port;
                servers.push_back(metrics);
            }
            metrics.emplace(setup.metricsFile, std::move(servers), texts,
                            [this](const std::string& problem) {
                                // Takes the output lock so a complaint never lands inside a probe
                                // line; Watch releases that lock before it calls Record.
                                std::lock_guard<std::mutex> lock(output);
                                // A JSON reader reads one stream.
                                if (this->setup.json) {
                                    this->printer.PrintLine(LineKind::Error, Entry::kError,
                                                            problem);
                                } else {
                                    this->setup.writeErr("pelorin-admin: " + problem + "\n");
                                }
                            });
        }
    }

    ~Watcher() { Stop(); }
    Watcher(const Watcher&) = delete;
    Watcher& operator=(const Watcher&) = delete;

    // False when a thread could not be started; those that were are stopped again.
    bool Start() {
        // One start time is taken before any thread is created, so every target's schedule counts
        // from the same moment.
        const auto start = WatchSchedule::Clock::now();
        try {
            for (std::size_t i = 0; i < setup.targets.size(); ++i) {
                threads.emplace_back([this, i, start] { Watch(i, start); });
            }
        } catch (const std::system_error&) {
            Stop();
            return false;
        }
        return true;
    }

    // Ends every probe and every wait, then every thread.
    void Stop() {
        {
            std::lock_guard<std::mutex> lock(stateLock);
            // The flag is set under the lock the waiting threads use, so a thread between its
            // predicate check and its wait cannot miss the notification.
            stopping = true;
        }
        stopWake.notify_all();
        // Cancelling the probes in flight keeps join from waiting out a reply timeout.
        sessions.CancelAll();
        for (std::thread& thread : threads) {
            if (thread.joinable()) thread.join();
        }
        // A second Stop, as from the destructor, then has no threads left to join.
        threads.clear();
    }

private:
    void Watch(std::size_t index, WatchSchedule::Clock::time_point start) {
        const WatchTarget& target = setup.targets[index];
        WatchSchedule schedule(start, std::chrono::seconds(target.intervalSeconds));
        const bool named = setup.targets.size() > 1;
        for (;;) {
            {
                std::unique_lock<std::mutex> lock(stateLock);
                // wait_until returns true only when stopping is set; when the due time arrives it
                // returns false and the probe runs.
                if (stopWake.wait_until(lock, schedule.Due(), [this] { return stopping; })) return;
            }
            const ProbeRun run = setup.probe(target, sessions);
            // A probe ended by Stop or an interrupt prints and records nothing.
            if (run.result.interrupted || Stopping()) return;
            {
                std::lock_guard<std::mutex> lock(output);
                // The bell goes before the status line, under the same lock.
                if (!run.result.reached && setup.bell) setup.writeOut("\a");
                // With a single target the line carries no server name.
                printer.PrintProbe(run.verdict, run.result.seconds, run.result.lastReplyCode,
                                   named ? std::string_view(target.name) : std::string_view());
            }
            if (metrics) {
                metrics->Record(index, run.result.completed, run.result.seconds,
                                run.result.lastReplyCode, UnixSeconds());
            }
            // The schedule is told when this probe ended before the next Due is asked for.
            schedule.Finished(WatchSchedule::Clock::now());
        }
    }

    bool Stopping() {
        std::lock_guard<std::mutex> lock(stateLock);
        return stopping;
    }

    const WatchSetup& setup;
    LinePrinter& printer;
    // One line at a time on the terminal, whichever thread prints it.
    std::mutex output;
    std::mutex stateLock;
    std::condition_variable stopWake;
    // Guarded by stateLock; Watch reads it through the wait predicate and through Stopping.
    bool stopping = false;
    // Shared by all probe threads; probes put their sessions here so that Stop can cancel them.
    ActiveSessions sessions;
    std::optional<MetricsFileWriter> metrics;
    std::vector<std::thread> threads;
};

}  // namespace

// Returns 1, with a message giving the target count, when the threads cannot all be started;
// otherwise it returns 0 after the interrupt.
int RunWatch(const WatchSetup& setup, LinePrinter& printer, InterruptWatch& interrupts,
             const Messages& texts) {
    Watcher watcher(setup, printer, texts);
    if (!watcher.Start()) {
        setup.writeErr(
            "pelorin-admin: " +
            texts(Text::kWatchThreadsUnavailable, {std::to_string(setup.targets.size())}) + "\n");
        return 1;
    }
    while (interrupts.Sleep(kInterruptPollMs)) {
    }
    // Cancels the probes in flight and joins every thread before 0 is returned.
    watcher.Stop();
    return 0;
}

}  // namespace pelorin::admin
