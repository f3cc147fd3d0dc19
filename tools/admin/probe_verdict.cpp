#include "probe_verdict.h"

#include <cstdio>

namespace pelorin::admin {

namespace {

std::string Summary(ProbeState state, const std::string& text) {
    return "SMTP " + std::string(StateName(state)) + " - " + text;
}

}  // namespace

std::string ProbeVerdict::StatusLine() const {
    return performance.empty() ? summary : summary + " | " + performance;
}

std::string FormatSeconds(double seconds) {
    char buffer[32];
    std::snprintf(buffer, sizeof buffer, "%.3f", seconds);
    return buffer;
}

std::string_view StateName(ProbeState state) {
    switch (state) {
        case ProbeState::kOk:
            return "OK";
        case ProbeState::kWarning:
            return "WARNING";
        case ProbeState::kCritical:
            return "CRITICAL";
        case ProbeState::kUnknown:
            break;
    }
    return "UNKNOWN";
}

ProbeVerdict JudgeProbe(const ProbeOutcome& outcome, const ProbeThresholds& thresholds) {
    ProbeVerdict verdict;
    std::string elapsed = FormatSeconds(outcome.seconds) + " s";
    verdict.performance = "time=" + FormatSeconds(outcome.seconds) + "s;" +
                          FormatSeconds(thresholds.warningSeconds) + ";" +
                          FormatSeconds(thresholds.criticalSeconds) + ";0";
    using Result = ProbeOutcome::Result;
    switch (outcome.result) {
        case Result::kCompleted:
            if (outcome.seconds > thresholds.criticalSeconds) {
                verdict.state = ProbeState::kCritical;
            } else if (outcome.seconds > thresholds.warningSeconds) {
                verdict.state = ProbeState::kWarning;
            } else {
                verdict.state = ProbeState::kOk;
            }
            verdict.summary = Summary(verdict.state, "220 greeting, " + elapsed);
            return verdict;
        case Result::kFailed:
            verdict.state = ProbeState::kCritical;
            verdict.summary = Summary(verdict.state, outcome.detail + ", " + elapsed);
            return verdict;
        case Result::kWarned:
            verdict.state = ProbeState::kWarning;
            verdict.summary = Summary(verdict.state, outcome.detail + ", " + elapsed);
            return verdict;
        case Result::kUnreachable:
            verdict.performance.clear();
            verdict.state = ProbeState::kCritical;
            verdict.summary =
                Summary(verdict.state, outcome.detail.empty() ? std::string("server not reached")
                                                              : outcome.detail);
            return verdict;
        case Result::kInterrupted:
            break;
    }
    return UnknownVerdict("interrupted");
}

ProbeVerdict UnknownVerdict(const std::string& reason) {
    ProbeVerdict verdict;
    verdict.state = ProbeState::kUnknown;
    verdict.summary = Summary(verdict.state, reason);
    return verdict;
}

}  // namespace pelorin::admin
