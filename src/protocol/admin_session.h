#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "protocol/admin_vocabulary.h"
#include "protocol/line_channel.h"
#include "protocol/session_failure.h"
#include "protocol/session_limits.h"
#include "protocol/session_record.h"
#include "protocol/session_sink.h"
#include "protocol/socket_transport.h"

namespace pelorin {

// One administration command from connect to farewell, over one TCP connection. Strings are
// UTF-8 in the program and code page 950 on the wire. Lives on the UI thread that created it;
// only Cancel() may be called from elsewhere.
//
// The dialogue is a chain of stages (admin_vocabulary.h), each awaiting one reply: its
// handler turns the reply's code into a Step, which Run carries out. The lines themselves go
// through a LineChannel.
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
    using Outcome = SessionOutcome;
    using Bound = SessionBound;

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

    // Any thread: closes the connection at the next chance and makes every wait return at
    // once, so Run unwinds with its normal reports.
    void Cancel();
    bool IsRunning() const { return running; }
    // For owners without a window message loop: waits up to timeoutMs for the socket's
    // notifications (the peer's close) and delivers them.
    void DeliverNotifications(std::uint32_t timeoutMs);

    // The pane's texts; stays as it is for the console.
    void SetSink(SessionSink* value) { sink = value; }
    SessionSink* Sink() const { return sink; }
    // The typed record of each run, line by line as it is made; null for none.
    void SetObserver(SessionObserver* value) { observer = value; }
    std::uint32_t ReplyTimeoutMs() const { return limits.lineTimeoutMs; }
    // The last line of the last reply read; empty when that read got nothing.
    const std::string& LastReplyLine() const { return channel.LastReplyLine(); }
    // An owner that streams the lines it is told need not have the whole reply kept as well.
    void SetKeepsReplyText(bool keep) { channel.SetKeepsReplyText(keep); }
    // A CR inside a received line is dropped by default, as the pane shows it; an owner that
    // shows it as an escape has it reported. Reply codes are read without it either way.
    void SetReportsInnerCr(bool report) { channel.SetReportsInnerCr(report); }
    Outcome LastOutcome() const { return record.outcome; }
    // Why the last run did not complete; kNone when it did.
    SessionFailure LastFailure() const { return failure; }
    Bound LastBound() const { return record.bound; }
    // The facts of the last run beside its lines.
    const SessionRecord& Record() const { return record; }

    // What the stage that awaited a reply does with its code: send the next line and await
    // the reply in the next stage, or end the dialogue with a report. Made without acting.
    struct Step {
        // Empty: the dialogue ends here.
        std::optional<DialogueStage> next;
        // As it goes on the wire, CR LF added when sent.
        std::string line;
        // Shown masked, never as its base64 text.
        bool secret = false;
        // The end's report (a text of admin_vocabulary.h); empty for a silent end.
        std::string_view endReport;
        bool completed = false;
        PasswordFact password = PasswordFact::kNone;
    };

private:
    friend class SessionInternals;  // tests look at the connection and the stage

    AdminSession(SessionSink* sinkValue, const SessionLimits& limitValues,
                 const TransportFactory& makeTransport);

    void OnTransportConnect() override;
    void OnTransportClose() override;

    // The connect step of Run: creates the socket and connects, reporting a failure.
    bool Connect(const std::string& host, unsigned port);
    bool PrepareWireValues();
    void Carry(const Step& step);

    Step StepFor(DialogueStage stage, int code) const;
    Step OnGreeting(int code) const;
    Step OnHelo(int code) const;
    Step OnAdmn(int code) const;
    Step OnPassword(int code) const;
    Step OnArgument(DialogueStage stage, int code) const;
    Step OnCommandDone(int code) const;
    Step OnQuit(int code) const;

    // One line of the record, to the sink in the pane's grammar and to the observer.
    void Tell(SessionLine::Kind kind, std::string text, std::optional<int> code = std::nullopt);
    void Report(std::string_view report);
    void TellPassword(PasswordFact fact);

    SessionSink* sink = nullptr;
    SessionObserver* observer = nullptr;
    const SessionLimits limits;
    std::unique_ptr<SocketTransport> transport;
    LineChannel channel;
    std::chrono::steady_clock::time_point runStart;
    DialogueStage stage = DialogueStage::kGreeting;
    SessionRecord record;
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
    bool running = false;
};

}  // namespace pelorin
