#include "probe_metrics.h"

#include <cstdio>

#include "core/utf8.h"
#include "json_text.h"
#include "protocol/line_grammar.h"

namespace pelorin::admin {

namespace {

// A label value between double quotes: valid UTF-8 with no raw control character (a CR would
// end the line for some readers), then backslash, quote and line feed escaped.
std::string LabelValue(const std::string& text) {
    std::string out;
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

void AddGauge(std::string& text, const char* name, const char* help, const std::string& labels,
              const std::string& value) {
    text += std::string("# TYPE ") + name + " gauge\n";
    text += std::string("# HELP ") + name + " " + help + "\n";
    text += std::string(name) + labels + " " + value + "\n";
}

}  // namespace

std::string OpenMetricsText(const ProbeMetrics& metrics) {
    std::string labels = "{server=\"" + LabelValue(metrics.server) + "\",port=\"" +
                         std::to_string(metrics.port) + "\"}";
    char seconds[32];
    std::snprintf(seconds, sizeof seconds, "%.6f", metrics.seconds);
    std::string text;
    AddGauge(text, "pelorin_probe_success",
             "Whether the last probe went from greeting to farewell (1) or not (0).", labels,
             metrics.success ? "1" : "0");
    AddGauge(text, "pelorin_probe_duration_seconds",
             "How long the last probe took, from the connect to its end.", labels, seconds);
    AddGauge(text, "pelorin_probe_last_reply_code",
             "The code of the server's last reply in the last probe, 0 when none came.", labels,
             std::to_string(metrics.lastReplyCode));
    AddGauge(text, "pelorin_probe_consecutive_failures",
             "Probes in a row that did not succeed.", labels,
             std::to_string(metrics.consecutiveFailures));
    text += "# EOF\n";
    return text;
}

}  // namespace pelorin::admin
