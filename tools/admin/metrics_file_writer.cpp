/*
 * Rewrites a metrics file from a background thread so that probe threads never block on disk. The
 * constructor starts Run, which sleeps until Record marks data pending. Run then waits out the
 * remaining gap since the last write, copies the servers that have finished at least one probe,
 * and replaces the file outside the lock. The servers vector and the pending and stopping flags
 * are shared between the threads and touched only under the mutex. The destructor sets stopping
 * and joins, so any pending metrics are written once more, without waiting for the gap, before it
 * returns.
 */
#include "metrics_file_writer.h"

#include "system_io.h"

namespace pelorin::admin {

// texts is kept by reference, so the Messages object must outlive this writer. The initializer
// order follows the declaration order in the header.
MetricsFileWriter::MetricsFileWriter(std::string path, std::vector<ProbeMetrics> servers,
                                     const Messages& texts,
                                     std::function<void(const std::string&)> complain,
                                     std::chrono::milliseconds gap)
    : path(std::move(path)),
      texts(texts),
      complain(std::move(complain)),
      gap(gap),
      servers(std::move(servers)) {
    // Started in the body after every member is built, so Run never sees a half-constructed
    // object. The lambda captures this, which is why copying is deleted.
    writer = std::thread([this] { Run(); });
}

MetricsFileWriter::~MetricsFileWriter() {
    {
        std::lock_guard<std::mutex> lock(mutex);
        // Set under the mutex so that Run cannot test its predicate and then miss the
        // notification, a lost wakeup that would hang the join below.
        stopping = true;
    }
    wake.notify_all();
    // Blocks until Run has returned, including any final write still in progress, so destruction
    // can take as long as one file replacement.
    writer.join();
}

// index must be below the size of the servers vector given to the constructor; operator[] does no
// bounds check.
void MetricsFileWriter::Record(std::size_t index, bool succeeded, double seconds, int lastReplyCode,
                               double endedUnixSeconds) {
    {
        std::lock_guard<std::mutex> lock(mutex);
        // Updated under the lock, so a snapshot never sees half of one probe's record.
        servers[index].Record(succeeded, seconds, lastReplyCode, endedUnixSeconds);
        // Calls made while a write is under way set this again, so they get their own pass through
        // the loop.
        pending = true;
    }
    wake.notify_all();
}

void MetricsFileWriter::Run() {
    using Clock = std::chrono::steady_clock;
    // Starts at now so that the first recorded probe is written without waiting.
    Clock::time_point nextAllowed = Clock::now();
    std::unique_lock<std::mutex> lock(mutex);
    for (;;) {
        // The predicate guards against spurious wakeups and against a notification sent before
        // this wait began.
        wake.wait(lock, [this] { return pending || stopping; });
        // Within the gap after the last write, later probes join this one's write; an end of
        // watch writes at once.
        wake.wait_until(lock, nextAllowed, [this] { return stopping; });
        // Reached with nothing pending only when stopping woke the thread with nothing to flush,
        // so it exits without writing.
        if (!pending) return;
        std::vector<ProbeMetrics> snapshot;
        for (const ProbeMetrics& server : servers) {
            // Servers with no finished probe are left out of the file entirely, rather than
            // appearing with zero counts.
            if (server.probesOk + server.probesFailed > 0) snapshot.push_back(server);
        }
        // Cleared before unlocking, so a Record that lands during Write sets it again and triggers
        // another write.
        pending = false;
        // The lock is released so that Record callers and the destructor do not wait on disk I/O.
        lock.unlock();
        Write(snapshot);
        // Measured from the end of the write. Example: with a 1000 ms gap and a write finishing at
        // t=2.0 s, probes ending at 2.3 s and 2.8 s both wait until 3.0 s and share one write.
        nextAllowed = Clock::now() + gap;
        lock.lock();
        // If stopping arrives with data still pending, the loop runs again; the gap wait returns
        // at once because stopping is true, so the last data is flushed immediately.
        if (stopping && !pending) return;
    }
}

void MetricsFileWriter::Write(const std::vector<ProbeMetrics>& snapshot) {
    // Filled by ReplaceFileContent only when it fails, and used as the detail of the complaint.
    std::string reason;
    // An absent file passes this check, so the first write creates it; anything that exists but is
    // not a regular file, such as a directory, is never replaced.
    if (!IsRegularFileOrAbsent(path)) {
        // complain runs on the writer thread, so the callback must be callable from a thread other
        // than the one that built the writer. A failure does not stop the loop; the next Record
        // tries again.
        complain(texts(Text::kMetricsUnwritable, {path, texts(Text::kMetricsNotRegular)}));
    } else if (!ReplaceFileContent(path, PrometheusText(snapshot), reason)) {
        complain(texts(Text::kMetricsUnwritable, {path, reason}));
    }
}

}  // namespace pelorin::admin
