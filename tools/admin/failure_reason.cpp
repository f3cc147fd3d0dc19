#include "failure_reason.h"

namespace pelorin::admin {

std::string FailureReason(const RunFacts& facts, const Messages& texts) {
    std::string where = facts.host + ":" + std::to_string(facts.port);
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
    if (!facts.lastReply.empty()) return texts(Text::kServerReplied, {facts.lastReply});
    if (facts.closedByServer) return texts(Text::kServerClosed);
    return texts(Text::kNoReplyInTime, {facts.lineDeadlineSeconds});
}

}  // namespace pelorin::admin
