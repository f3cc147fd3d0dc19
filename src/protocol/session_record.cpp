/*
 * Turns a typed session line into the pane's prefixed report text, turns a vocabulary report back
 * into plain line text, and reads the three-digit code a reply line may start with; PaneText
 * builds on ReportText, so both prefix a line the same way.
 */
#include "protocol/session_record.h"

#include "protocol/line_grammar.h"

namespace pelorin {

std::string ReportText(const SessionLine& line) {
    std::string_view prefix;
    switch (line.kind) {
        case SessionLine::Kind::kReceived:
            prefix = kReplyPrefix;
            break;
        case SessionLine::Kind::kError:
        case SessionLine::Kind::kLimit:
            prefix = kErrorPrefix;
            break;
        case SessionLine::Kind::kWarning:
            prefix = kWarningPrefix;
            break;
        case SessionLine::Kind::kSent:
        // Sent lines and notes take no prefix, so the pane shows them as plain text.
        case SessionLine::Kind::kNote:
            break;
    }
    return std::string(prefix) + DoublePercent(line.text);
}

std::string PaneText(const SessionLine& line) {
    return RouteReport(ReportText(line)).text;
}

std::string LineText(std::string_view report) {
    for (std::string_view prefix : {kErrorPrefix, kWarningPrefix}) {
        if (report.starts_with(prefix)) return std::string(report.substr(prefix.size()));
    }
    return std::string(report);
}

std::optional<int> LeadingReplyCode(std::string_view line) {
    // Only the first three characters count: "250-OK" gives 250, "25" or "2x0" gives nothing.
    if (line.size() < 3) return std::nullopt;
    int code = 0;
    for (char c : line.substr(0, 3)) {
        if (c < '0' || c > '9') return std::nullopt;
        code = code * 10 + (c - '0');
    }
    return code;
}

}  // namespace pelorin
