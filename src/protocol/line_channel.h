#pragma once

#include <chrono>
#include <cstddef>
#include <functional>
#include <optional>
#include <string>

#include "protocol/session_failure.h"
#include "protocol/session_limits.h"
#include "protocol/session_record.h"
#include "protocol/socket_transport.h"

namespace pelorin {

// The lines of one connection over a SocketTransport: replies read within the bounds of
// session_limits.h, lines sent with CR LF. Every line read or sent, every refusal to send and
// every bound hit is told through `tell` as it happens. Knows nothing of the dialogue.
class LineChannel {
public:
    using Tell =
        std::function<void(SessionLine::Kind kind, std::string text, std::optional<int> code)>;

    LineChannel(SocketTransport& transport, const SessionLimits& limits, Tell tell);
    LineChannel(const LineChannel&) = delete;
    LineChannel& operator=(const LineChannel&) = delete;

    // A new connection: the dialogue's time starts now, its counts and verdicts from nothing.
    void Begin();

    // One complete (possibly multi-line) reply into ReplyText(); its code, 0 when none came
    // or a failed read cut it short.
    int ReadReply();
    // One line without CR and LF, decoded to UTF-8; false on a deadline, a limit, an error or
    // a close.
    bool ReadLine(std::string& line);
    // Sends line and CR LF; told as `shown` (a secret masked). A connection found broken or a
    // send that fails closes it and is told as an error.
    bool Send(const std::string& line, const std::string& shown);
    // The zero-wait liveness test; bytes received and not yet read count as alive.
    bool IsBroken();
    // Closes the socket; what was received and not read goes with it.
    void Close();

    const std::string& ReplyText() const { return replyText; }
    // The last line of the last reply read; empty when that read got nothing.
    const std::string& LastReplyLine() const { return lastReplyLine; }
    // An owner that streams the lines it is told need not have the whole reply kept as well:
    // ReplyText() then stays empty.
    void SetKeepsReplyText(bool keep) { keepsReplyText = keep; }
    // A CR inside a received line is dropped by default, as the pane shows it; an owner that
    // shows it as an escape has it told. Reply codes are read without it either way.
    void SetReportsInnerCr(bool report) { reportsInnerCr = report; }

    // A bound ended the reading: it was told and the connection closed.
    bool LimitHit() const { return limitHit; }
    SessionBound Bound() const { return bound; }
    // Why the last failed read failed: kNoReplyInTime, kClosedByServer or kSessionLimit;
    // kNone while every read succeeded.
    SessionFailure Failure() const { return failure; }

private:
    enum class LineResult { kLine, kFailed, kLimitHit };
    // replyBytes counts every byte received for the reply so far.
    LineResult ReadRawLine(std::string& raw, std::string& text, std::size_t& replyBytes);
    // A read that failed without a bound: the deadline or a cancel, else the server's doing.
    void NoteReadFailure(bool deadlinePassed);
    // Tells the bound that was hit and closes the connection; the run then ends.
    LineResult HitLimit(SessionBound which, const std::string& report);

    SocketTransport& transport;
    const SessionLimits limits;
    Tell tell;
    std::chrono::steady_clock::time_point dialogueDeadline;
    bool limitHit = false;
    SessionBound bound = SessionBound::kNone;
    SessionFailure failure = SessionFailure::kNone;
    // Every byte received since the connect, against maxDialogueBytes.
    std::size_t dialogueBytes = 0;
    // When the owner's messages last had a turn during a read.
    std::chrono::steady_clock::time_point lastMessageTurn;
    bool keepsReplyText = true;
    bool reportsInnerCr = false;
    std::string replyText;
    std::string lastReplyLine;
    // Bytes received and not yet consumed by a line; dropped with the socket.
    std::string received;
    std::size_t receivedPos = 0;
};

}  // namespace pelorin
