#pragma once

#include <string>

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
};

// The metrics in the OpenMetrics text format (which Prometheus' text parser and so
// node_exporter's textfile collector also read), ending with "# EOF".
std::string OpenMetricsText(const ProbeMetrics& metrics);

}  // namespace pelorin::admin
