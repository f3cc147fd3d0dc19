/*
 * Turns the facts of a run that did not complete into one message. An unreached server gives the
 * connect failure together with the peer's address. For a reached server the overall limit comes
 * first, then a session bound's report, the server's unexpected reply or its close, and otherwise
 * the per-line deadline.
 */
#include "failure_reason.h"

#include "protocol/line_grammar.h"
#include "protocol/peer_address.h"

namespace pelorin::admin {
namespace {

// Why the server was not reached; the overall limit, when it ended the wait, is the one named.
std::string NotReached(const RunFacts& facts, const Messages& texts) {
    // With -t passed, a lookup or connect timeout names the overall limit rather than the
    // session's connect deadline.
    const std::string& seconds = facts.timedOut ? facts.limitSeconds : facts.connectDeadlineSeconds;
    switch (facts.failure) {
        case SessionFailure::kNameNotFound:
            return texts(Text::kNameNotFound);
        case SessionFailure::kRefused:
            return texts(Text::kConnectRefused);
        case SessionFailure::kNoRoute:
            return texts(Text::kNetworkUnreachable);
        case SessionFailure::kNameLookupTimedOut:
            return texts(Text::kNameLookupTimedOut, {seconds});
        case SessionFailure::kConnectTimedOut:
            return texts(Text::kConnectTimedOut, {seconds});
        // Any other failure is told as a connect timeout only when the overall limit passed.
        default:
            return facts.timedOut ? texts(Text::kConnectTimedOut, {facts.limitSeconds})
                                  : texts(Text::kConnectFailed);
    }
}

}  // namespace

std::string FailureReason(const RunFacts& facts, const Messages& texts) {
    if (!facts.reached) {
        // The host as given may hold anything; the status line stays one line.
        const std::string where = VisibleControls(PeerText(facts.host, facts.port));
        return texts(Text::kReasonAt, {NotReached(facts, texts), where});
    }
    // The overall limit outranks whatever failure the session recorded.
    if (facts.timedOut) return texts(Text::kNoReplyInTime, {facts.limitSeconds});
    switch (facts.failure) {
        case SessionFailure::kSessionLimit:
            // An empty report here, like an empty last reply below, falls through to the per-line
            // deadline message.
            if (!facts.sessionLimit.empty()) return facts.sessionLimit;
            break;
        case SessionFailure::kUnexpectedReply:
            if (!facts.lastReply.empty()) return texts(Text::kServerReplied, {facts.lastReply});
            break;
        case SessionFailure::kClosedByServer:
            return texts(Text::kServerClosed);
        default:
            break;
    }
    return texts(Text::kNoReplyInTime, {facts.lineDeadlineSeconds});
}

}  // namespace pelorin::admin
