/*
 * Parses thresholds in the monitoring-plugin range syntax into ThresholdRange values and decides
 * whether a value alerts. It also checks a warning and critical pair and repairs a pair where only
 * one range was given. ParseThresholdRange uses ParseNumber for each end. ThresholdsConsistent
 * calls Alerts on a few sample values. FitDefaultThreshold combines ThresholdsConsistent and
 * NeverAlerts.
 */
#include "threshold_range.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <vector>

namespace pelorin::admin {

namespace {

// Larger figures are certainly mistakes, and they keep the arithmetic below exact enough.
constexpr double kLargestEnd = 1e9;

// Accepts an optional minus sign followed by a digit or '.'. The first-character test keeps out
// words such as "inf" and "nan" that from_chars would otherwise accept.
bool ParseNumber(std::string_view text, double& value) {
    std::string_view digits = text;
    if (!digits.empty() && digits.front() == '-') digits.remove_prefix(1);
    if (digits.empty() || !((digits.front() >= '0' && digits.front() <= '9') ||
                            digits.front() == '.')) {
        return false;
    }
    double parsed = 0;
    auto [end, error] =
        std::from_chars(text.data(), text.data() + text.size(), parsed, std::chars_format::fixed);
    // The whole text must be consumed, so "10s" and "1e3" fail here, while "-.5" gives -0.5.
    if (error != std::errc() || end != text.data() + text.size()) return false;
    if (!std::isfinite(parsed) || std::fabs(parsed) > kLargestEnd) return false;
    value = parsed;
    return true;
}

}  // namespace

// Example for 10:20: 25 is outside the range, so it alerts; 10 is within, ends included, so it
// does not. With '@' the two answers swap.
bool ThresholdRange::Alerts(double value) const {
    bool aboveLow = lowUnbounded || value >= low;
    bool belowHigh = highUnbounded || value <= high;
    bool within = aboveLow && belowHigh;
    return inside ? within : !within;
}

std::optional<ThresholdRange> ParseThresholdRange(std::string_view text) {
    ThresholdRange range;
    range.text = std::string(text);
    // text keeps the '@' for performance data; only the parsed copy loses it.
    if (!text.empty() && text.front() == '@') {
        range.inside = true;
        text.remove_prefix(1);
    }
    std::size_t colon = text.find(':');
    if (colon == std::string_view::npos) {
        // A plain figure is the upper end of a range that starts at 0.
        if (!ParseNumber(text, range.high)) return std::nullopt;
    } else {
        std::string_view start = text.substr(0, colon);
        std::string_view end = text.substr(colon + 1);
        // "~" means no lower end; an empty start is not a number and is refused.
        if (start == "~") {
            range.lowUnbounded = true;
        } else if (!ParseNumber(start, range.low)) {
            return std::nullopt;
        }
        // An empty end, as in "10:", leaves the top open.
        if (end.empty()) {
            range.highUnbounded = true;
        } else if (!ParseNumber(end, range.high)) {
            return std::nullopt;
        }
    }
    // "20:10" is refused here; a range with an open end is never refused for its order.
    if (!range.lowUnbounded && !range.highUnbounded && range.low > range.high) return std::nullopt;
    return range;
}

bool ThresholdsConsistent(const ThresholdRange& warning, const ThresholdRange& critical) {
    // Whether a value alerts changes only at a range's ends: the ends themselves, one value
    // between each two neighbouring ends and one beyond the last decide the question.
    std::vector<double> ends = {0.0};
    for (const ThresholdRange* range : {&warning, &critical}) {
        // Only ends above 0 are added, since only values at or above 0 are compared, and 0 itself
        // is always present.
        if (!range->lowUnbounded && range->low > 0) ends.push_back(range->low);
        if (!range->highUnbounded && range->high > 0) ends.push_back(range->high);
    }
    std::sort(ends.begin(), ends.end());
    std::vector<double> samples;
    for (std::size_t i = 0; i < ends.size(); ++i) {
        samples.push_back(ends[i]);
        // Example with warning 1 and critical 5: the ends 0, 1 and 5 give the samples 0, 0.5, 1,
        // 3, 5 and 6. Critical alerts only at 6, where warning alerts too, so the pair is
        // consistent. Swapped, 3 alerts critical but not warning, so that pair is not.
        samples.push_back(i + 1 < ends.size() ? (ends[i] + ends[i + 1]) / 2 : ends[i] + 1);
    }
    return std::none_of(samples.begin(), samples.end(), [&](double value) {
        return critical.Alerts(value) && !warning.Alerts(value);
    });
}

ThresholdRange NeverAlerts() {
    ThresholdRange range;
    range.lowUnbounded = true;
    range.highUnbounded = true;
    return range;
}

void FitDefaultThreshold(ThresholdRange& warning, bool warningGiven, ThresholdRange& critical,
                         bool criticalGiven) {
    // Nothing changes when both ranges or neither were given, or when the pair already fits.
    if (warningGiven == criticalGiven || ThresholdsConsistent(warning, critical)) return;
    if (criticalGiven) {
        // Example: only -c 0.5 against a warning of 1. The value 0.75 alerts critical but not
        // warning, so warning becomes the 0.5 range as well.
        warning = critical;
    } else {
        critical = NeverAlerts();
    }
}

}  // namespace pelorin::admin
