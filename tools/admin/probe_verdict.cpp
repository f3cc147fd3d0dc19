/*
 * Turns the outcome of one probe into a monitoring-plugin verdict: a state, a one-line summary and
 * performance data. JudgeProbe picks the state from the result kind and, for completed dialogues,
 * from the thresholds. It then builds the summary through Summary from the elapsed time, a cleaned
 * detail and a text from texts. StatusDetail cleans any outside text before it enters a summary,
 * and StatusLine joins summary and performance with the separator that engines split on.
 */
#include "probe_verdict.h"

#include <cstdio>

#include "protocol/admin_vocabulary.h"

namespace pelorin::admin {

namespace {

// Example: kWarning and "slow" give "SMTP WARNING - slow".
std::string Summary(ProbeState state, const std::string& text) {
    return "SMTP " + std::string(StateName(state)) + " - " + text;
}

// UTF-8 continuation bytes have the form 10xxxxxx, so counting only the other bytes counts
// characters.
bool IsContinuationByte(char c) {
    return (static_cast<unsigned char>(c) & 0xC0) == 0x80;
}

// Performance data takes microseconds: loopback round trips are shorter than a millisecond.
std::string PerformanceSeconds(double seconds) {
    char buffer[32];
    std::snprintf(buffer, sizeof buffer, "%.6fs", seconds);
    return buffer;
}

// Only the time carries the warning and critical thresholds, copied as given on the command line.
// Connect and greeting are appended only when measured, with empty threshold fields and 0 as
// minimum.
std::string PerformanceData(const ProbeOutcome& outcome, const ProbeThresholds& thresholds) {
    std::string data = "time=" + PerformanceSeconds(outcome.seconds) + ";" +
                       thresholds.warning.text + ";" + thresholds.critical.text + ";0";
    if (outcome.connectSeconds) {
        data += " connect=" + PerformanceSeconds(*outcome.connectSeconds) + ";;;0";
    }
    if (outcome.greetingSeconds) {
        data += " greeting=" + PerformanceSeconds(*outcome.greetingSeconds) + ";;;0";
    }
    return data;
}

}  // namespace

std::string StatusDetail(std::string_view detail) {
    std::string out;
    std::size_t characters = 0;
    for (std::size_t i = 0; i < detail.size(); ++i) {
        // A character is counted at its first byte, so the cut falls between characters: a
        // 205-character detail keeps its first 200 and ends with the mark.
        if (!IsContinuationByte(detail[i]) && ++characters > kMaxStatusDetailCharacters) {
            return out + std::string(kStatusCutMark);
        }
        if (detail[i] == '|') {
            out += kPipeStandIn;
        } else {
            out += detail[i];
        }
    }
    return out;
}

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

std::optional<ProbeState> ParseProbeState(std::string_view text) {
    for (ProbeState state :
         {ProbeState::kOk, ProbeState::kWarning, ProbeState::kCritical, ProbeState::kUnknown}) {
        // The names are upper case, as the protocol's keywords are.
        if (SameKeyword(text, StateName(state)) ||
            text == std::string(1, static_cast<char>('0' + static_cast<int>(state)))) {
            return state;
        }
    }
    return std::nullopt;
}

ProbeVerdict JudgeProbe(const ProbeOutcome& outcome, const ProbeThresholds& thresholds,
                        const Messages& texts) {
    ProbeVerdict verdict;
    std::string elapsed = FormatSeconds(outcome.seconds);
    const std::string detail = StatusDetail(outcome.detail);
    verdict.performance = PerformanceData(outcome, thresholds);
    using Result = ProbeOutcome::Result;
    switch (outcome.result) {
        case Result::kCompleted:
            // Critical is tested first, so a time that both ranges alert on reports critical, not
            // warning.
            if (thresholds.critical.Alerts(outcome.seconds)) {
                verdict.state = ProbeState::kCritical;
            } else if (thresholds.warning.Alerts(outcome.seconds)) {
                verdict.state = ProbeState::kWarning;
            } else {
                verdict.state = ProbeState::kOk;
            }
            verdict.summary = Summary(verdict.state, texts(Text::kProbeGreeting, {elapsed}));
            return verdict;
        case Result::kFailed:
            verdict.state = ProbeState::kCritical;
            verdict.summary =
                Summary(verdict.state, texts(Text::kProbeFailure, {detail, elapsed}));
            return verdict;
        case Result::kWarned:
            verdict.state = ProbeState::kWarning;
            verdict.summary =
                Summary(verdict.state, texts(Text::kProbeFailure, {detail, elapsed}));
            return verdict;
        case Result::kTimedOut:
            verdict.state = outcome.limitState;
            // A run that never connected has no time worth quoting, so both the performance data
            // and the elapsed part are dropped.
            if (!outcome.reached) {
                verdict.performance.clear();
                verdict.summary = Summary(verdict.state, detail);
                return verdict;
            }
            verdict.summary = Summary(verdict.state,
                                      texts(Text::kProbeFailure, {detail, elapsed}));
            return verdict;
        case Result::kUnreachable:
            // An unreachable server yields no performance data; the stock text is used only when
            // no detail came.
            verdict.performance.clear();
            verdict.state = ProbeState::kCritical;
            verdict.summary = Summary(verdict.state, detail.empty()
                                                         ? texts(Text::kServerNotReached)
                                                         : detail);
            return verdict;
        case Result::kInterrupted:
            break;
    }
    // Interrupted runs, and any result not handled above, end UNKNOWN without performance data.
    return UnknownVerdict(texts(Text::kInterrupted));
}

ProbeVerdict UnknownVerdict(const std::string& reason) {
    ProbeVerdict verdict;
    verdict.state = ProbeState::kUnknown;
    verdict.summary = Summary(verdict.state, StatusDetail(reason));
    return verdict;
}

}  // namespace pelorin::admin
