#include "failure_reason.h"

namespace pelorin::admin {

std::string FailureReason(const RunFacts& facts, const Messages& texts) {
    std::string where = facts.host + ":" + std::to_string(facts.port);
    if (!facts.reached) {
        Text what = facts.timedOut ? Text::kConnectTimedOut : Text::kConnectFailed;
        return texts(Text::kReasonAt, {texts(what, {facts.limitSeconds}), where});
    }
    if (facts.timedOut) return texts(Text::kNoReplyInTime, {facts.limitSeconds});
    if (!facts.lastReply.empty()) return texts(Text::kServerReplied, {facts.lastReply});
    if (facts.closedByServer) return texts(Text::kServerClosed);
    return texts(Text::kNoReplyInTime, {facts.lineDeadlineSeconds});
}

}  // namespace pelorin::admin
