#pragma once

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "messages.h"
#include "probe_metrics.h"

namespace pelorin::admin {

// Collectors read the file every fifteen seconds or more: one rewrite a second at most keeps
// it current, and two hundred probes that end together cost one flush to disk, not two
// hundred.
inline constexpr std::chrono::milliseconds kMetricsRewriteGap{1000};

// Keeps the metrics of every watched server and replaces the metrics file whole (beside,
// flushed, renamed) when a probe has changed them, from a thread of its own so that no probe
// waits on the disk. Only servers that have finished a probe are in the file.
class MetricsFileWriter {
public:
    // complain gets a line for standard error when the file cannot be written.
    MetricsFileWriter(std::string path, std::vector<ProbeMetrics> servers, const Messages& texts,
                      std::function<void(const std::string&)> complain,
                      std::chrono::milliseconds gap = kMetricsRewriteGap);
    // Writes what is still pending, then stops.
    ~MetricsFileWriter();
    MetricsFileWriter(const MetricsFileWriter&) = delete;
    MetricsFileWriter& operator=(const MetricsFileWriter&) = delete;

    // Counts the end of one probe of the index-th server in.
    void Record(std::size_t index, bool succeeded, double seconds, int lastReplyCode,
                double endedUnixSeconds);

private:
    void Run();
    void Write(const std::vector<ProbeMetrics>& snapshot);

    const std::string path;
    const Messages& texts;
    const std::function<void(const std::string&)> complain;
    const std::chrono::milliseconds gap;
    std::mutex mutex;
    std::condition_variable wake;
    std::vector<ProbeMetrics> servers;
    bool pending = false;
    bool stopping = false;
    std::thread writer;
};

}  // namespace pelorin::admin
