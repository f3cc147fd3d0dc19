#pragma once

namespace pelorin {

// Why a run did not reach the end of its dialogue, as a fact for each program to word in its
// own language. A Cancel() counts as the deadline of the stage it ended: whoever cancels a
// run does so because a limit of his own has passed.
enum class SessionFailure {
    kNone,                // completed, not run, or stopped before anything went on the wire
    kCannotCreateSocket,  // the system gave no socket
    kNameNotFound,        // the name has no address of the families asked for
    kNameLookupTimedOut,  // the name's lookup had not answered by the connect deadline
    kRefused,             // the server's host answered that nothing listens on the port
    kNoRoute,             // the network or host cannot be reached
    kConnectTimedOut,     // no answer to the connect within its deadline
    kConnectFailed,       // any other failure of the connect
    kNoReplyInTime,       // connected, and a reply line did not come within its deadline
    kClosedByServer,      // connected, and the server closed or reset the connection early
    kUnexpectedReply,     // the server answered with a code the dialogue did not await
    kSessionLimit,        // a bound of session_limits.h ended the dialogue
};

// Whether the failure happened before a connection was made.
constexpr bool BeforeConnection(SessionFailure failure) {
    return failure != SessionFailure::kNone && failure < SessionFailure::kNoReplyInTime;
}

}  // namespace pelorin
