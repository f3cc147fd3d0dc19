/*
 * Turns an admin session's last failure into one readable line that names the peer and the reason,
 * for the message pane or for plain text. Each failure kind maps to a resource string that fills
 * the {2} mark of the IDS_REASON_LINE template, and the peer text fills {1}. The pane variant
 * doubles percent signs in the peer text first, since pane text is read as a format.
 */
#include "console/failure_reason_line_win32.h"

#include "console/message_pane_win32.h"
#include "protocol/admin_session.h"
#include "protocol/line_grammar.h"
#include "protocol/peer_address.h"
#include "resources/resource_ids.h"
#include "win/module.h"
#include "win/text.h"

namespace pelorin {
namespace {

// Zero means no reason text; kNone breaks out of the switch to reach it.
unsigned ReasonTextId(SessionFailure failure) {
    switch (failure) {
        case SessionFailure::kNone:
            break;
        case SessionFailure::kCannotCreateSocket:
            return IDS_REASON_NO_SOCKET;
        case SessionFailure::kNameNotFound:
            return IDS_REASON_NAME_NOT_FOUND;
        case SessionFailure::kNameLookupTimedOut:
            return IDS_REASON_NAME_LOOKUP_TIMED_OUT;
        case SessionFailure::kRefused:
            return IDS_REASON_REFUSED;
        case SessionFailure::kNoRoute:
            return IDS_REASON_NO_ROUTE;
        case SessionFailure::kConnectTimedOut:
            return IDS_REASON_CONNECT_TIMED_OUT;
        case SessionFailure::kConnectFailed:
            return IDS_REASON_CONNECT_FAILED;
        case SessionFailure::kNoReplyInTime:
            return IDS_REASON_NO_REPLY;
        case SessionFailure::kClosedByServer:
            return IDS_REASON_CLOSED_BY_SERVER;
        case SessionFailure::kUnexpectedReply:
            return IDS_REASON_UNEXPECTED_REPLY;
        case SessionFailure::kSessionLimit:
            return IDS_REASON_SESSION_LIMIT;
    }
    return 0;
}

// Only the first occurrence is replaced; a template without the mark stays as it is.
void ReplaceOnce(std::string& text, const std::string& mark, const std::string& value) {
    const std::size_t at = text.find(mark);
    if (at != std::string::npos) text.replace(at, mark.size(), value);
}

std::string ReasonLine(const AdminSession& session, const std::string& peer) {
    const unsigned id = ReasonTextId(session.LastFailure());
    // No reason id gives an empty line, which both public functions pass on as nothing.
    if (id == 0) return {};
    std::string line = win::Narrow(win::LoadResourceText(IDS_REASON_LINE));
    ReplaceOnce(line, "{1}", peer);
    ReplaceOnce(line, "{2}", win::Narrow(win::LoadResourceText(id)));
    return line;
}

}  // namespace

void AddFailureReason(MessagePane& pane, const AdminSession& session, const std::string& host,
                      unsigned port) {
    // The address is the user's own text, and a pane text is a format text.
    const std::string line = ReasonLine(session, DoublePercent(PeerText(host, port)));
    if (!line.empty()) pane.AddError(line);
}

// Unlike AddFailureReason, the peer text keeps single percent signs.
std::string FailureReasonText(const AdminSession& session, const std::string& host, unsigned port) {
    return ReasonLine(session, PeerText(host, port));
}

}  // namespace pelorin
