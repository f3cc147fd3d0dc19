#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "messages.h"
#include "threshold_range.h"

namespace pelorin::admin {

// Exit codes of the monitoring plugins' guidelines.
enum class ProbeState { kOk = 0, kWarning = 1, kCritical = 2, kUnknown = 3 };

// What one TEST dialogue came to, as the session's reports told it.
struct ProbeOutcome {
    enum class Result {
        kCompleted,    // 220, 250, 221: the dialogue reached its end
        kUnreachable,  // no socket or no connection
        kFailed,       // connected, but an error report ended the dialogue
        kWarned,       // connected, only a warning (the farewell went wrong)
        kTimedOut,     // the overall limit passed
        kInterrupted,  // cancelled from outside
    };
    Result result = Result::kUnreachable;
    // The whole run, and the times until the connection stood and the greeting came, when
    // they did.
    double seconds = 0;
    std::optional<double> connectSeconds;
    std::optional<double> greetingSeconds;
    bool reached = false;
    // The state a run that passed its overall limit has.
    ProbeState limitState = ProbeState::kCritical;
    // Why it failed, in plain words.
    std::string detail;
};

struct ProbeThresholds {
    ThresholdRange warning = *ParseThresholdRange("1");
    ThresholdRange critical = *ParseThresholdRange("5");
};

// Text from outside (a server's reply, a host name) in a status line: engines split the line
// at its first "|", so a "|" there is shown as this; and past this many characters it is
// cut, with the mark, so that the state and the time stay in view.
inline constexpr std::string_view kPipeStandIn = "¦";
inline constexpr std::size_t kMaxStatusDetailCharacters = 200;
inline constexpr std::string_view kStatusCutMark = "…";

// The detail as a status line may hold it (above).
std::string StatusDetail(std::string_view detail);

struct ProbeVerdict {
    ProbeState state = ProbeState::kUnknown;
    // "SMTP OK - 220 greeting, 0.012 s"
    std::string summary;
    // "time=0.012345s;1;5;0 connect=0.000210s;;;0 greeting=0.004000s;;;0", the thresholds as
    // they were given; empty when the server was not reached.
    std::string performance;

    // The plugin status line: summary, then " | " and the performance data when there is any.
    std::string StatusLine() const;
};

std::string_view StateName(ProbeState state);
// A state as the plugins' -t takes it: its name in any case, or its number.
std::optional<ProbeState> ParseProbeState(std::string_view text);

// Seconds with three decimals, as status lines give them.
std::string FormatSeconds(double seconds);

// A round trip that a range alerts on raises the state: critical first, then warning.
ProbeVerdict JudgeProbe(const ProbeOutcome& outcome, const ProbeThresholds& thresholds,
                        const Messages& texts);

// A probe command line that could not be used: UNKNOWN with the reason.
ProbeVerdict UnknownVerdict(const std::string& reason);

}  // namespace pelorin::admin
