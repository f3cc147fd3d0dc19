#include "failure_reason.h"

#include "protocol/line_grammar.h"
#include "protocol/peer_address.h"

namespace pelorin::admin {

std::string FailureReason(const RunFacts& facts, const Messages& texts) {
    // The host as given may hold anything; the status line stays one line.
    std::string where = VisibleControls(PeerText(facts.host, facts.port));
    if (!facts.reached) {
        Text what = Text::kConnectFailed;
        switch (facts.connectFailure) {
            case RunFacts::ConnectFailure::kNameNotFound:
                what = Text::kNameNotFound;
                break;
            case RunFacts::ConnectFailure::kRefused:
                what = Text::kConnectRefused;
                break;
            case RunFacts::ConnectFailure::kUnreachable:
                what = Text::kNetworkUnreachable;
                break;
            case RunFacts::ConnectFailure::kUnknown:
                break;
        }
        if (facts.timedOut) what = Text::kConnectTimedOut;
        return texts(Text::kReasonAt, {texts(what, {facts.limitSeconds}), where});
    }
    if (facts.timedOut) return texts(Text::kNoReplyInTime, {facts.limitSeconds});
    if (!facts.sessionLimit.empty()) return facts.sessionLimit;
    if (!facts.lastReply.empty()) return texts(Text::kServerReplied, {facts.lastReply});
    if (facts.closedByServer) return texts(Text::kServerClosed);
    return texts(Text::kNoReplyInTime, {facts.lineDeadlineSeconds});
}

}  // namespace pelorin::admin
