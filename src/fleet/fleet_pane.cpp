/*
 * Decides what a finished probe puts in the console pane, and tags pane lines with their server's
 * name. The server count decides everything: with fewer than two servers, texts pass unchanged and
 * every probe shows its whole conversation.
 */
#include "fleet/fleet_pane.h"

#include "protocol/line_grammar.h"

namespace pelorin {
namespace {

// A plain report has no prefix, so an empty view is returned and the bracketed name comes first.
std::string_view PrefixOf(LineKind kind) {
    switch (kind) {
        case LineKind::Reply:
            return kReplyPrefix;
        case LineKind::Error:
            return kErrorPrefix;
        case LineKind::AltReply:
            return kAltReplyPrefix;
        case LineKind::Warning:
            return kWarningPrefix;
        case LineKind::Plain:
            break;
    }
    return {};
}

// Zero servers and one server are treated alike; names appear only from two servers up.
bool NamesServers(std::size_t serverCount) {
    return serverCount > 1;
}

}  // namespace

ProbePaneShare PaneShareOf(std::size_t serverCount, bool selected, Transition transition) {
    ProbePaneShare share;
    // A single server, or the selected one, shows the full conversation and no extra line.
    if (!NamesServers(serverCount) || selected) {
        share.conversation = true;
        return share;
    }
    switch (transition) {
        // Each failed probe gets a line, including every probe while the server stays down.
        case Transition::kWentDown:
        case Transition::kStaysDown:
            share.line = ProbePaneShare::Line::kFailed;
            break;
        case Transition::kCameBack:
            share.line = ProbePaneShare::Line::kCameBack;
            break;
        // A success that follows a success leaves both fields at their defaults, so the probe
        // writes nothing.
        case Transition::kStaysUp:
            break;
    }
    return share;
}

std::string NamedPaneText(std::string_view text, std::string_view serverName,
                          std::size_t serverCount) {
    if (!NamesServers(serverCount)) return std::string(text);
    // For a name "a%b" and text "ok", the result is "[a%%b] ok"; the doubled percent keeps the
    // name from reading as a format mark.
    return "[" + DoublePercent(serverName) + "] " + std::string(text);
}

std::string NamedReport(std::string_view report, std::string_view serverName,
                        std::size_t serverCount) {
    if (!NamesServers(serverCount)) return std::string(report);
    // The prefix goes back in front of the named text. For example, "ERR-x" from server "s1"
    // becomes "ERR-[s1] x" and keeps its colour.
    const RoutedLine routed = RouteReport(report);
    return std::string(PrefixOf(routed.kind)) + NamedPaneText(routed.text, serverName, serverCount);
}

}  // namespace pelorin
