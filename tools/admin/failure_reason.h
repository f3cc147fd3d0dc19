#pragma once

#include <string>

#include "messages.h"
#include "protocol/session_failure.h"

namespace pelorin::admin {

// What is known after a run that did not complete, for telling why in plain words.
struct RunFacts {
    bool reached = false;
    // Why, as the session recorded it; kNone when it stopped before anything was connected
    // for a reason of this side.
    SessionFailure failure = SessionFailure::kNone;
    // The overall limit (-t) passed; limitSeconds is that limit as given.
    bool timedOut = false;
    std::string limitSeconds;
    // The session's own connect deadline, for a lookup or connect that used it up.
    std::string connectDeadlineSeconds;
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
