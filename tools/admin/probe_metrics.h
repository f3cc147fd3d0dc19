#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace pelorin::admin {

// What watch keeps about one server for a metrics collector.
struct ProbeMetrics {
    std::string server;
    unsigned port = 25;
    bool success = false;
    double seconds = 0;
    // The code of the last reply of the last probe; 0 when the server sent none.
    int lastReplyCode = 0;
    // Probes in a row that did not succeed, the last one included.
    unsigned consecutiveFailures = 0;
    // When the last probe ended, in seconds since the Unix epoch.
    double lastRunUnixSeconds = 0;
    // Every probe since watch started, by result.
    std::uint64_t probesOk = 0;
    std::uint64_t probesFailed = 0;

    // Counts one finished probe in.
    void Record(bool succeeded, double probeSeconds, int replyCode, double endedUnixSeconds);
};

// The metrics of every server in the Prometheus text exposition format, which node_exporter's
// textfile collector reads: each metric once with its HELP and TYPE, then one sample a
// server, labelled by server and port.
std::string PrometheusText(const std::vector<ProbeMetrics>& servers);

}  // namespace pelorin::admin
