#pragma once

#include <string>

#include "messages.h"

namespace pelorin::admin {

// What is known after a run that did not complete, for telling why in plain words.
struct RunFacts {
    bool reached = false;
    // Not reached: why the connect failed, when that is known.
    enum class ConnectFailure { kUnknown, kNameNotFound, kRefused, kUnreachable };
    ConnectFailure connectFailure = ConnectFailure::kUnknown;
    // The overall limit (-t) passed; limitSeconds is that limit as given.
    bool timedOut = false;
    std::string limitSeconds;
    // Connected, and the server closed or reset the connection before the dialogue's end.
    bool closedByServer = false;
    // The session stopped at a bound of its own: its report, which names the bound.
    std::string sessionLimit;
    // The last line of the last reply, made safe; empty when the last read got none.
    std::string lastReply;
    // The session's per-line deadline, for a reply that never came.
    std::string lineDeadlineSeconds;
    std::string host;
    unsigned port = 0;
};

std::string FailureReason(const RunFacts& facts, const Messages& texts);

}  // namespace pelorin::admin
