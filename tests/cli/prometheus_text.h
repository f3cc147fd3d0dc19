#pragma once

#include <map>
#include <string>

namespace pelorin::testing {

// A metrics file read as node_exporter's textfile collector reads it.
struct PrometheusSamples {
    // Sample values by "name{labels}" exactly as written.
    std::map<std::string, std::string> values;
    // The first line that is not valid Prometheus text, with its number; empty when all are.
    std::string error;
};

// Every line must be a HELP, a TYPE (before the metric's samples, once) or a sample
// "name{label="value",...} value" of the metric whose lines it is among; the text ends with
// a line feed.
PrometheusSamples ParsePrometheusText(const std::string& text);

}  // namespace pelorin::testing
