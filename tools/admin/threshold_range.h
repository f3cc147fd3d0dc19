#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace pelorin::admin {

// A threshold in the monitoring plugins' range syntax:
//   10      alert when the value is below 0 or above 10
//   10:     alert when below 10
//   ~:10    alert when above 10 (no lower end)
//   10:20   alert when below 10 or above 20
//   @10:20  alert when from 10 to 20, ends included
// The ends of an alert outside the range are themselves fine: 10 does not alert on 10.
struct ThresholdRange {
    double low = 0;
    double high = 0;
    bool lowUnbounded = false;
    bool highUnbounded = false;
    // "@": alert inside the range instead of outside it.
    bool inside = false;
    // The text as it was given, for performance data.
    std::string text;

    bool Alerts(double value) const;
};

// nullopt for text that is not a range, or one whose start lies above its end. Numbers are
// plain decimals with an optional minus sign (no exponents, blanks or "inf").
std::optional<ThresholdRange> ParseThresholdRange(std::string_view text);

// Whether every value at or above 0 that the critical range alerts on also alerts the warning
// range: otherwise a worse round trip could come out better than a milder one, and the pair is
// refused as a mistake.
bool ThresholdsConsistent(const ThresholdRange& warning, const ThresholdRange& critical);

// A range that never alerts, written as nothing in performance data.
ThresholdRange NeverAlerts();

// Where the user gave only one of the two, the other keeps its default only if the pair fits
// (a service definition with just -c 0.5 must work as it does with check_smtp): a default
// warning that does not fit becomes the critical range itself, a default critical that does not
// fit alerts never. Only a pair the user gave in full can be refused.
void FitDefaultThreshold(ThresholdRange& warning, bool warningGiven, ThresholdRange& critical,
                         bool criticalGiven);

}  // namespace pelorin::admin
