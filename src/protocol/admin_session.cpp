/*
 * Drives one administration dialogue with a server. Run checks that the values can be sent and
 * connects. It then reads each reply and lets the handler of the current stage choose the next
 * line and stage, until a step without a next stage ends it. Every line heard, sent or reported
 * goes through Tell, which stamps it with the stage and the time since the run began and passes it
 * to the sink and the observer. The SessionRecord collects the outcome, the timings and the
 * password fact.
 */
#include "protocol/admin_session.h"

#include <iterator>

#include "core/cp950.h"
#include "protocol/base64_codec.h"
#include "protocol/line_grammar.h"

namespace pelorin {
namespace {

std::string Base64Of(const std::string& value) {
    Base64Codec codec;
    // The value's bytes are encoded as they are; callers pass the code page 950 wire values.
    codec.Encode(value.data(), static_cast<std::uint32_t>(value.size()));
    return std::string(codec.GetText(), codec.TextLength());
}

// Keeps a flag set for the duration of a scope.
class RunningFlag {
public:
    // Run's running flag is cleared on every way out of Run, so a second Run during a run returns
    // false and a later one can start.
    explicit RunningFlag(bool& flag) : value(flag) { value = true; }
    ~RunningFlag() { value = false; }
    RunningFlag(const RunningFlag&) = delete;
    RunningFlag& operator=(const RunningFlag&) = delete;

private:
    bool& value;
};

SessionLimits WithLineTimeout(std::uint32_t lineTimeoutMs) {
    SessionLimits limits;
    // Only the line timeout is set; every other limit keeps its SessionLimits default.
    limits.lineTimeoutMs = lineTimeoutMs;
    return limits;
}

using Step = AdminSession::Step;

// A step with a next stage sends its line and continues; secret masks that line in the transcript.
Step Send(DialogueStage next, std::string line, bool secret = false) {
    Step step;
    step.next = next;
    step.line = std::move(line);
    step.secret = secret;
    return step;
}

Step End(std::string_view report) {
    Step step;
    // A step without a next stage ends the dialogue, with this report if it is not empty.
    step.endReport = report;
    return step;
}

}  // namespace

std::shared_ptr<AdminSession> AdminSession::Create(SessionSink* sink, std::uint32_t replyTimeoutMs,
                                                   const TransportFactory& makeTransport) {
    return Create(sink, WithLineTimeout(replyTimeoutMs), makeTransport);
}

std::shared_ptr<AdminSession> AdminSession::Create(SessionSink* sink, const SessionLimits& limits,
                                                   const TransportFactory& makeTransport) {
    // Run calls shared_from_this, which needs the object to be owned by a shared_ptr from the
    // start.
    return std::shared_ptr<AdminSession>(new AdminSession(sink, limits, makeTransport));
}

// The channel wraps the transport and reports each line it sends or receives through Tell.
AdminSession::AdminSession(SessionSink* sinkValue, const SessionLimits& limitValues,
                           const TransportFactory& makeTransport)
    : sink(sinkValue),
      limits(limitValues),
      transport(makeTransport(*this)),
      channel(*transport, limits,
              [this](SessionLine::Kind kind, std::string text, std::optional<int> code) {
                  Tell(kind, std::move(text), code);
              }) {}

// The transport closes an open socket silently.
AdminSession::~AdminSession() = default;

bool AdminSession::Run(const std::string& host, unsigned port, const std::string& passwordValue,
                       const std::string& commandValue, const std::string& firstArgValue,
                       const std::string& secondArgValue) {
    if (running) return false;
    // Whatever the owner does while messages are dispatched, this object outlives the run.
    const std::shared_ptr<AdminSession> keepAlive = shared_from_this();
    const RunningFlag runningFlag(running);

    runStart = std::chrono::steady_clock::now();
    stage = DialogueStage::kGreeting;
    record = SessionRecord{};
    failure = SessionFailure::kNone;
    password = passwordValue;
    command = commandValue;
    firstArg = firstArgValue;
    secondArg = secondArgValue;
    keywordInfo = FindKeyword(command);
    // Refused values end the run before any socket is made and Run returns false; so does a failed
    // connect, each with its own outcome.
    if (!PrepareWireValues()) {
        record.outcome = Outcome::kValueRefused;
        return false;
    }
    if (!Connect(host, port)) {
        record.outcome = Outcome::kUnreachable;
        return false;
    }
    // From here Run returns true; kEndedEarly stays the outcome unless a step completes or a limit
    // is hit.
    record.outcome = Outcome::kEndedEarly;
    for (;;) {
        const int code = channel.ReadReply();
        // A read that failed has said why.
        if (channel.Failure() != SessionFailure::kNone) failure = channel.Failure();
        // A limit has reported itself and closed the connection: nothing more to say.
        if (channel.LimitHit()) {
            record.outcome = Outcome::kLimitHit;
            record.bound = channel.Bound();
            break;
        }
        // Each reply code is judged by the handler of the stage that the last sent line led to.
        const Step step = StepFor(stage, code);
        Carry(step);
        if (!step.next) {
            // Otherwise the server said something else.
            if (failure == SessionFailure::kNone && !step.completed) {
                failure = SessionFailure::kUnexpectedReply;
            }
            break;
        }
    }
    // A completed dialogue clears any failure a read reported along the way.
    if (record.outcome == Outcome::kCompleted) failure = SessionFailure::kNone;
    return true;
}

void AdminSession::Carry(const Step& step) {
    if (step.password != PasswordFact::kNone) TellPassword(step.password);
    if (!step.next) {
        if (step.completed) record.outcome = Outcome::kCompleted;
        if (!step.endReport.empty()) Report(step.endReport);
        return;
    }
    stage = *step.next;
    // The stage moves before the line is sent, so the reply and any line told while sending carry
    // the new stage; a secret line is shown as the masked text, others converted from code page
    // 950 for display.
    channel.Send(step.line, step.secret ? std::string(kMaskedLine) : Cp950ToUtf8(step.line));
}

bool AdminSession::Connect(const std::string& host, unsigned port) {
    // The whole dialogue's time starts with the connect.
    channel.Begin();
    // Drops any connection left from an earlier run before a new socket is created.
    channel.Close();
    if (!transport->Create()) {
        failure = SessionFailure::kCannotCreateSocket;
        Report(kCannotCreateSocketReport);
        return false;
    }
    // The connect is given the shorter of the two limits: with a dialogue limit of 10000 ms and a
    // connect limit of 15000 ms it gets 10000 ms, and a timeout is then reported as the session
    // limit.
    const bool dialogueEndsFirst = limits.dialogueTimeoutMs < limits.connectTimeoutMs;
    using Result = SocketTransport::ConnectResult;
    const Result result = transport->Connect(
        host, port, dialogueEndsFirst ? limits.dialogueTimeoutMs : limits.connectTimeoutMs);
    if (result == Result::kConnected) {
        record.connected = std::chrono::steady_clock::now() - runStart;
        return true;
    }
    channel.Close();
    // The lookup counts against the same deadline; a cancel is not that deadline.
    const bool timedOut = (result == Result::kTimedOut || result == Result::kNameLookupTimedOut) &&
                          !transport->CancelRequested();
    switch (result) {
        case Result::kRefused:
            failure = SessionFailure::kRefused;
            break;
        case Result::kNoRoute:
            failure = SessionFailure::kNoRoute;
            break;
        case Result::kNameNotFound:
            failure = SessionFailure::kNameNotFound;
            break;
        case Result::kNameLookupTimedOut:
            failure = SessionFailure::kNameLookupTimedOut;
            break;
        case Result::kTimedOut:
            failure = dialogueEndsFirst ? SessionFailure::kSessionLimit
                                        : SessionFailure::kConnectTimedOut;
            break;
        case Result::kConnected:
        case Result::kFailed:
            // A failure after a cancel is counted as a connect timeout rather than a plain
            // failure.
            failure = transport->CancelRequested() ? SessionFailure::kConnectTimedOut
                                                   : SessionFailure::kConnectFailed;
            break;
    }
    if (timedOut) {
        Report(dialogueEndsFirst ? DialogueDeadlineReport(limits.dialogueTimeoutMs)
                                 : ConnectDeadlineReport(limits.connectTimeoutMs));
    } else {
        Report(kCannotConnectReport);
    }
    return false;
}

// Converts every value this command sends base64-encoded, before anything goes on the wire:
// a value that code page 950 cannot carry is refused rather than sent damaged.
bool AdminSession::PrepareWireValues() {
    wirePassword.clear();
    wireCommand.clear();
    for (std::string& wire : wireArguments) wire.clear();
    // The probe only greets and quits, so it sends no encoded value and nothing is converted.
    if (keywordInfo != nullptr && keywordInfo->probe) return true;

    struct Value {
        const std::string& text;
        std::string& wire;
        std::string_view name;
    };
    const Value values[] = {
        {password, wirePassword, kAdminPasswordName},
        {command, wireCommand, kKeywordName},
        {firstArg, wireArguments[0], {}},
        {secondArg, wireArguments[1], {}},
    };
    for (std::size_t i = 0; i < std::size(values); ++i) {
        const Value& value = values[i];
        std::string_view name = value.name;
        if (i >= 2) {
            // Only the arguments this command sends.
            const std::size_t index = i - 2;
            // An unknown keyword sends no arguments; a keyword with one argument leaves secondArg
            // unconverted even if code page 950 cannot carry it.
            if (keywordInfo == nullptr || index >= keywordInfo->argumentCount) continue;
            name = keywordInfo->arguments[index].reportName;
        }
        std::optional<std::string> converted = Utf8ToCp950(value.text);
        if (!converted) {
            // A remembered password that can never be sent is forgotten, so that the next
            // command asks for another instead of failing the same way.
            if (i == 0) TellPassword(PasswordFact::kUnsendable);
            Report(UnsendableValueReport(name));
            return false;
        }
        value.wire = std::move(*converted);
    }
    return true;
}

// The dialogue, one handler per stage.

Step AdminSession::StepFor(DialogueStage at, int code) const {
    switch (at) {
        case DialogueStage::kGreeting:
            return OnGreeting(code);
        case DialogueStage::kAfterHelo:
            return OnHelo(code);
        case DialogueStage::kAfterAdmn:
            return OnAdmn(code);
        case DialogueStage::kAfterPassword:
            return OnPassword(code);
        case DialogueStage::kApwdArgument:
        case DialogueStage::kAusrAccount:
        case DialogueStage::kAusrPassword:
        case DialogueStage::kEusrAccount:
        case DialogueStage::kEusrPassword:
        case DialogueStage::kDusrAccount:
        case DialogueStage::kVlogRecipient:
            return OnArgument(at, code);
        case DialogueStage::kCommandDone:
            return OnCommandDone(code);
        case DialogueStage::kAfterQuit:
            return OnQuit(code);
    }
    // An empty step has no next stage and is not completed, so Run records an unexpected reply
    // unless a failure is already known.
    return {};
}

Step AdminSession::OnGreeting(int code) const {
    if (code != 220) return End(kGreetingRefusedReport);
    return Send(DialogueStage::kAfterHelo, "HELO " + LocalHostName());
}

Step AdminSession::OnHelo(int code) const {
    if (code != 250) return End(kHeloRefusedReport);
    // The probe greets and leaves.
    if (keywordInfo != nullptr && keywordInfo->probe) {
        return Send(DialogueStage::kAfterQuit, "QUIT");
    }
    return Send(DialogueStage::kAfterAdmn, "ADMN");
}

Step AdminSession::OnAdmn(int code) const {
    if (code != 334) return End(kAccountRefusedReport);
    // The password goes as a secret step, so the transcript shows the masked line in its place.
    return Send(DialogueStage::kAfterPassword, Base64Of(wirePassword), true);
}

Step AdminSession::OnPassword(int code) const {
    if (code != 334) {
        // The server refused the password: the console asks for it again next time.
        Step step = End(kAccountRefusedReport);
        step.password = PasswordFact::kRefused;
        return step;
    }
    // An unknown keyword is sent all the same, and its answers are awaited here.
    Step step = Send(
        keywordInfo != nullptr ? keywordInfo->StageAfterKeyword() : DialogueStage::kAfterPassword,
        Base64Of(wireCommand));
    // Only the login keyword confirms the password to the observer; other commands tell no
    // password fact here.
    if (SameKeyword(command, kLoginKeyword)) step.password = PasswordFact::kAccepted;
    return step;
}

Step AdminSession::OnArgument(DialogueStage at, int code) const {
    const ArgumentInfo* argument = keywordInfo != nullptr ? keywordInfo->ArgumentIn(at) : nullptr;
    // A stage this keyword has no argument for gives the empty step, which Run takes as an
    // unexpected reply.
    if (argument == nullptr) return {};
    if (code != 334) return End(kAccountRefusedReport);
    // The argument's position in the keyword's list picks both the wire value to send and the
    // stage after it.
    const auto index = static_cast<std::size_t>(argument - keywordInfo->arguments.data());
    return Send(keywordInfo->StageAfterArgument(index), Base64Of(wireArguments[index]),
                argument->secret);
}

Step AdminSession::OnCommandDone(int code) const {
    if (code != 250) return End(kCommandNotDoneReport);
    return Send(DialogueStage::kAfterQuit, "QUIT");
}

// The connection stays open until the server closes it.
Step AdminSession::OnQuit(int code) const {
    if (code != 221) return End(kFarewellMissingReport);
    Step step = End(kDoneReport);
    step.completed = true;
    return step;
}

// The sink may let go of this session from inside its notification: keep it alive until the
// handler is done with its own fields.
void AdminSession::OnTransportConnect() {
    const std::shared_ptr<AdminSession> keepAlive = weak_from_this().lock();
    if (sink != nullptr) sink->OnConnected();
    if (observer != nullptr) observer->OnConnected();
    Report(kConnectedReport);
}

void AdminSession::OnTransportClose() {
    const std::shared_ptr<AdminSession> keepAlive = weak_from_this().lock();
    // The channel is closed before the sink and the observer hear of the disconnect.
    channel.Close();
    if (sink != nullptr) sink->OnDisconnected();
    if (observer != nullptr) observer->OnDisconnected();
    Report(kDisconnectedReport);
}

void AdminSession::Cancel() {
    // Only the transport is touched, no session state, so that other threads may call this as
    // ActiveSessions does.
    transport->Cancel();
}

void AdminSession::DeliverNotifications(std::uint32_t timeoutMs) {
    // The session is kept alive while the transport delivers its notifications, since a handler
    // may release it.
    const std::shared_ptr<AdminSession> keepAlive = weak_from_this().lock();
    transport->DeliverNotifications(timeoutMs);
}

void AdminSession::Tell(SessionLine::Kind kind, std::string text, std::optional<int> code) {
    SessionLine line;
    line.kind = kind;
    line.text = std::move(text);
    line.code = code;
    line.stage = stage;
    line.sinceStart = std::chrono::steady_clock::now() - runStart;
    // The first received line, the server's greeting, sets the greeting time once.
    if (kind == SessionLine::Kind::kReceived && !record.greeted) record.greeted = line.sinceStart;
    // The sink gets the rendered text and the observer gets the whole typed line.
    if (sink != nullptr) sink->Report(ReportText(line));
    if (observer != nullptr) observer->OnLine(line);
}

// A text of the vocabulary, typed by its prefix.
void AdminSession::Report(std::string_view report) {
    // A report with neither the error nor the warning prefix is told as a note.
    SessionLine::Kind kind = SessionLine::Kind::kNote;
    if (report.starts_with(kErrorPrefix)) {
        kind = SessionLine::Kind::kError;
    } else if (report.starts_with(kWarningPrefix)) {
        kind = SessionLine::Kind::kWarning;
    }
    Tell(kind, LineText(report));
}

void AdminSession::TellPassword(PasswordFact fact) {
    record.password = fact;
    // The observer gets the password in use with each fact, so it can keep or forget it.
    if (observer != nullptr) observer->OnPasswordFact(fact, password);
}

}  // namespace pelorin
