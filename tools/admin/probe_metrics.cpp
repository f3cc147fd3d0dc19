/*
 * Keeps each server's probe results and renders them as Prometheus text. Record updates one
 * ProbeMetrics after each probe. PrometheusText then walks the list once per metric: AddMetric
 * writes the HELP and TYPE lines and calls a per-server callback that appends the samples. Sample
 * builds the usual one-value callback, and Labels gives every sample the same escaped server and
 * port labels.
 */
#include "probe_metrics.h"

#include <cstdio>
#include <functional>

#include "core/utf8.h"
#include "protocol/line_grammar.h"

namespace pelorin::admin {

namespace {

// A label value between double quotes: valid UTF-8 with no raw control character (a CR would
// end the line for some readers), then backslash, quote and line feed escaped.
std::string LabelValue(const std::string& text) {
    std::string out;
    // Example: the name a"b is emitted as a\"b, and a line feed inside it becomes the two
    // characters \n.
    for (char c : VisibleControls(ValidUtf8(text))) {
        if (c == '\\' || c == '"') {
            out += '\\';
            out += c;
        } else if (c == '\n') {
            out += "\\n";
        } else {
            out += c;
        }
    }
    return out;
}

// The port is a number and needs no escaping. The extra text is spliced in raw, so it must already
// start with a comma and hold quoted values. Example: server mx, port 25 and extra ,result="ok"
// give {server="mx",port="25",result="ok"}.
std::string Labels(const ProbeMetrics& server, const std::string& extra = {}) {
    return "{server=\"" + LabelValue(server.server) + "\",port=\"" + std::to_string(server.port) +
           "\"" + extra + "}";
}

// Fixed-point text with the given number of decimals, e.g. Decimal(0.0123, 6) gives 0.012300.
std::string Decimal(double value, int places) {
    char text[48];
    std::snprintf(text, sizeof text, "%.*f", places, value);
    return text;
}

// One metric: its HELP and TYPE, then the sample lines that add gives for each server.
void AddMetric(std::string& text, const char* name, const char* type, const char* help,
               const std::vector<ProbeMetrics>& servers,
               const std::function<void(const ProbeMetrics&, std::string&)>& add) {
    text += std::string("# HELP ") + name + " " + help + "\n";
    text += std::string("# TYPE ") + name + " " + type + "\n";
    // All samples of a metric follow its single HELP/TYPE header, because the format groups each
    // metric's samples together.
    for (const ProbeMetrics& server : servers) add(server, text);
}

// A sample of a metric that has one value a server.
std::function<void(const ProbeMetrics&, std::string&)> Sample(
    const char* name, std::function<std::string(const ProbeMetrics&)> value) {
    // Every caller here passes a string literal as name, so keeping the pointer in the closure
    // stays valid after this call returns.
    return [name, value](const ProbeMetrics& server, std::string& text) {
        text += name + Labels(server) + " " + value(server) + "\n";
    };
}

}  // namespace

void ProbeMetrics::Record(bool succeeded, double probeSeconds, int replyCode,
                          double endedUnixSeconds) {
    success = succeeded;
    seconds = probeSeconds;
    lastReplyCode = replyCode;
    // A success resets the run and a failure extends it, so three failures in a row after a
    // success give 3.
    consecutiveFailures = succeeded ? 0 : consecutiveFailures + 1;
    lastRunUnixSeconds = endedUnixSeconds;
    // The conditional yields a reference to one of the two counters, so exactly one of them is
    // incremented per probe.
    ++(succeeded ? probesOk : probesFailed);
}

std::string PrometheusText(const std::vector<ProbeMetrics>& servers) {
    std::string text;
    AddMetric(text, "pelorin_probe_success", "gauge",
              "Whether the last probe went from greeting to farewell (1) or not (0).", servers,
              Sample("pelorin_probe_success",
                     [](const ProbeMetrics& m) { return std::string(m.success ? "1" : "0"); }));
    AddMetric(text, "pelorin_probe_duration_seconds", "gauge",
              "How long the last probe took, from the connect to its end, in seconds.", servers,
              Sample("pelorin_probe_duration_seconds",
                     [](const ProbeMetrics& m) { return Decimal(m.seconds, 6); }));
    AddMetric(text, "pelorin_probe_last_reply_code", "gauge",
              "The code of the server's last reply in the last probe, 0 when none came.", servers,
              Sample("pelorin_probe_last_reply_code",
                     [](const ProbeMetrics& m) { return std::to_string(m.lastReplyCode); }));
    AddMetric(text, "pelorin_probe_consecutive_failures", "gauge",
              "Probes in a row that did not succeed.", servers,
              Sample("pelorin_probe_consecutive_failures",
                     [](const ProbeMetrics& m) { return std::to_string(m.consecutiveFailures); }));
    AddMetric(text, "pelorin_probe_last_run_timestamp_seconds", "gauge",
              "When the last probe ended, in seconds since the Unix epoch.", servers,
              Sample("pelorin_probe_last_run_timestamp_seconds",
                     [](const ProbeMetrics& m) { return Decimal(m.lastRunUnixSeconds, 3); }));
    // This counter is the one metric with two samples per server, told apart by the extra result
    // label.
    AddMetric(text, "pelorin_probes_total", "counter",
              "Probes since watch started, by result (ok or fail).", servers,
              [](const ProbeMetrics& m, std::string& out) {
                  out += "pelorin_probes_total" + Labels(m, ",result=\"ok\"") + " " +
                         std::to_string(m.probesOk) + "\n";
                  out += "pelorin_probes_total" + Labels(m, ",result=\"fail\"") + " " +
                         std::to_string(m.probesFailed) + "\n";
              });
    return text;
}

}  // namespace pelorin::admin
