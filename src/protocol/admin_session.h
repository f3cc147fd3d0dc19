#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "protocol/session_failure.h"
#include "protocol/session_limits.h"
#include "protocol/session_sink.h"
#include "protocol/socket_transport.h"

namespace pelorin {

struct KeywordInfo;

// One administration command from connect to farewell, over one TCP connection. Strings are
// UTF-8 in the program and code page 950 on the wire. Lives on the UI thread that created it;
// only Cancel() may be called from elsewhere.
//
// Sessions exist only as shared_ptr (Create), and Run keeps its own reference for its whole
// duration: an owner that lets go of the session from a message dispatched inside Run cannot
// destroy it under its own feet.
class AdminSession : public std::enable_shared_from_this<AdminSession>, private TransportEvents {
public:
    static constexpr std::uint32_t kDefaultReplyTimeoutMs = kLineTimeoutMs;

    // Makes the transport a session talks through; the real socket by default, a fake in
    // tests that feed the dialogue in process.
    using TransportFactory = std::function<std::unique_ptr<SocketTransport>(TransportEvents&)>;

    // How the last run ended, for owners that act on the outcome rather than on the texts.
    enum class Outcome {
        kNotRun,        // nothing done yet, or refused while running
        kValueRefused,  // a value could not be sent: nothing was connected
        kUnreachable,   // no socket or no connection
        kCompleted,     // the dialogue reached its end (221 to QUIT)
        kEndedEarly,    // connected, and the dialogue stopped at a reply it did not await
        kLimitHit,      // connected, and a bound of session_limits.h ended it
    };
    // Which bound ended the last run, for owners that name it in their own words.
    enum class Bound { kNone, kLineBytes, kReplyBytes, kReplyLines, kDialogueBytes, kDialogueTime };

    static std::shared_ptr<AdminSession> Create(
        SessionSink* sink = nullptr, std::uint32_t replyTimeoutMs = kDefaultReplyTimeoutMs,
        const TransportFactory& makeTransport = MakeSocketTransport);
    // Every bound set by the caller; tests shorten them.
    static std::shared_ptr<AdminSession> Create(
        SessionSink* sink, const SessionLimits& limits,
        const TransportFactory& makeTransport = MakeSocketTransport);
    virtual ~AdminSession();
    AdminSession(const AdminSession&) = delete;
    AdminSession& operator=(const AdminSession&) = delete;

    // Connects and carries out one command. False when a value cannot be sent in code page
    // 950, or when the socket cannot be created or connected (each reported); true once
    // connected, whatever the dialogue's outcome. Refused while this session is running.
    bool Run(const std::string& host, unsigned port, const std::string& password,
             const std::string& command, const std::string& firstArg = {},
             const std::string& secondArg = {});

    // One step of the dialogue for the code just read: true when a line was sent and the next
    // reply is awaited, false when the dialogue has ended.
    bool Advance(int code);

    // One line without CR and LF, decoded to UTF-8; false on a deadline, a limit, an error or
    // a close.
    bool ReadLine(std::string& line);
    // One complete (possibly multi-line) reply into ReplyText(); its code, 0 when none came or
    // a failed read cut it short.
    int ReadReply();
    // Formats one line and sends it with CR LF. Outside text goes in as an argument, never as
    // the format.
    bool SendLine(const char* format, ...) __attribute__((format(printf, 2, 3)));
    bool IsBroken();
    void CloseSocket();

    void OnSocketConnect();
    void OnSocketClose();

    // Any thread: closes the connection at the next chance and makes every wait return at
    // once, so Run unwinds with its normal reports.
    void Cancel();
    bool IsRunning() const { return running; }
    // For owners without a window message loop: waits up to timeoutMs for the socket's
    // notifications (the peer's close) and delivers them.
    void DeliverNotifications(std::uint32_t timeoutMs);

    void SetSink(SessionSink* value) { sink = value; }
    SessionSink* Sink() const { return sink; }
    std::uint32_t ReplyTimeoutMs() const { return limits.lineTimeoutMs; }
    const std::string& ReplyText() const { return replyText; }
    // The last line of the last reply read; empty when that read got nothing.
    const std::string& LastReplyLine() const { return lastReplyLine; }
    // An owner that streams the lines it is told need not have the whole reply kept as well:
    // ReplyText() then stays empty.
    void SetKeepsReplyText(bool keep) { keepsReplyText = keep; }
    // A CR inside a received line is dropped by default, as the pane shows it; an owner that
    // shows it as an escape has it reported. Reply codes are read without it either way.
    void SetReportsInnerCr(bool report) { reportsInnerCr = report; }
    int State() const { return state; }
    Outcome LastOutcome() const { return outcome; }
    // Why the last run did not complete; kNone when it did.
    SessionFailure LastFailure() const { return failure; }
    Bound LastBound() const { return bound; }

protected:
    AdminSession(SessionSink* sinkValue, const SessionLimits& limitValues,
                 const TransportFactory& makeTransport = MakeSocketTransport);
    // The connect step of Run: creates the socket and connects, reporting a failure.
    bool Connect(const std::string& host, unsigned port);

private:
    void OnTransportConnect() override { OnSocketConnect(); }
    void OnTransportClose() override { OnSocketClose(); }

    void Report(std::string_view text);
    void SendArgument(std::size_t index);
    bool PrepareWireValues();
    enum class LineResult { kLine, kFailed, kLimitHit };
    // replyBytes counts every byte received for the reply so far.
    LineResult ReadRawLine(std::string& raw, std::string& text, std::size_t& replyBytes);
    // A read that failed without a bound: the deadline or a cancel, else the server's doing.
    void NoteReadFailure(bool deadlinePassed);
    // Reports the bound that was hit and closes the connection; the run then ends.
    LineResult HitLimit(Bound which, const std::string& report);
    bool SendWireLine(const std::string& line, const std::string& reportText);
    bool SendBase64(const std::string& value);
    bool SendSecretBase64(const std::string& value);

    SessionSink* sink = nullptr;
    const SessionLimits limits;
    std::chrono::steady_clock::time_point dialogueDeadline;
    bool limitHit = false;
    Bound bound = Bound::kNone;
    // Every byte received since the connect, against maxDialogueBytes.
    std::size_t dialogueBytes = 0;
    // When the owner's messages last had a turn during a read.
    std::chrono::steady_clock::time_point lastMessageTurn;
    bool keepsReplyText = true;
    bool reportsInnerCr = false;
    std::string replyText;
    std::string lastReplyLine;
    int state = 0;
    Outcome outcome = Outcome::kNotRun;
    SessionFailure failure = SessionFailure::kNone;
    std::string password;
    std::string command;
    std::string firstArg;
    std::string secondArg;
    // The vocabulary's entry for the command; null for a keyword it does not know.
    const KeywordInfo* keywordInfo = nullptr;

    // The values of this run as they go on the wire.
    std::string wirePassword;
    std::string wireCommand;
    // The command's arguments in the order they are sent.
    std::string wireArguments[2];

    std::unique_ptr<SocketTransport> transport;
    // Bytes received and not yet consumed by a line; dropped with the socket.
    std::string received;
    std::size_t receivedPos = 0;
    bool running = false;
};

}  // namespace pelorin
