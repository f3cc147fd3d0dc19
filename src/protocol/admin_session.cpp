#include "protocol/admin_session.h"

#include <chrono>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <algorithm>
#include <iterator>

#include "core/cp950.h"
#include "protocol/admin_vocabulary.h"
#include "protocol/base64_codec.h"
#include "protocol/line_grammar.h"
#include "protocol/stored_admin_password.h"

namespace pelorin {
namespace {

constexpr std::size_t kReceiveChunk = 4096;
// While a server keeps the socket full the reads never wait, and waiting is where the owner's
// window messages are passed on: they get a turn at least this often all the same.
constexpr auto kMessageTurnInterval = std::chrono::milliseconds(50);

// The C library's atoi applied to the first three characters, without its locale.
int ReplyCode(std::string_view text) {
    text = text.substr(0, 3);
    std::size_t pos = 0;
    while (pos < text.size() && (text[pos] == ' ' || (text[pos] >= '\t' && text[pos] <= '\r'))) {
        ++pos;
    }
    bool negative = false;
    if (pos < text.size() && (text[pos] == '+' || text[pos] == '-')) {
        negative = text[pos] == '-';
        ++pos;
    }
    int value = 0;
    for (; pos < text.size() && text[pos] >= '0' && text[pos] <= '9'; ++pos) {
        value = value * 10 + (text[pos] - '0');
    }
    return negative ? -value : value;
}

// Appends a piece of a line with every CR dropped, wherever it stands.
void AppendWithoutCr(std::string& line, const char* data, std::size_t length) {
    const char* end = data + length;
    while (data < end) {
        const auto* cr = static_cast<const char*>(std::memchr(data, '\r', end - data));
        const char* stop = cr != nullptr ? cr : end;
        line.append(data, stop);
        data = cr != nullptr ? cr + 1 : end;
    }
}

std::string Base64Of(const std::string& value) {
    Base64Codec codec;
    codec.Encode(value.data(), static_cast<std::uint32_t>(value.size()));
    return std::string(codec.GetText(), codec.TextLength());
}

// Keeps a flag set for the duration of a scope.
class RunningFlag {
public:
    explicit RunningFlag(bool& flag) : value(flag) { value = true; }
    ~RunningFlag() { value = false; }
    RunningFlag(const RunningFlag&) = delete;
    RunningFlag& operator=(const RunningFlag&) = delete;

private:
    bool& value;
};

SessionLimits WithLineTimeout(std::uint32_t lineTimeoutMs) {
    SessionLimits limits;
    limits.lineTimeoutMs = lineTimeoutMs;
    return limits;
}

}  // namespace

std::shared_ptr<AdminSession> AdminSession::Create(SessionSink* sink, std::uint32_t replyTimeoutMs,
                                                   const TransportFactory& makeTransport) {
    return Create(sink, WithLineTimeout(replyTimeoutMs), makeTransport);
}

std::shared_ptr<AdminSession> AdminSession::Create(SessionSink* sink, const SessionLimits& limits,
                                                   const TransportFactory& makeTransport) {
    return std::shared_ptr<AdminSession>(new AdminSession(sink, limits, makeTransport));
}

AdminSession::AdminSession(SessionSink* sinkValue, const SessionLimits& limitValues,
                           const TransportFactory& makeTransport)
    : sink(sinkValue), limits(limitValues), transport(makeTransport(*this)) {}

// The transport closes an open socket silently.
AdminSession::~AdminSession() = default;

bool AdminSession::Run(const std::string& host, unsigned port, const std::string& passwordValue,
                       const std::string& commandValue, const std::string& firstArgValue,
                       const std::string& secondArgValue) {
    if (running) return false;
    // Whatever the owner does while messages are dispatched, this object outlives the run.
    const std::shared_ptr<AdminSession> keepAlive = shared_from_this();
    const RunningFlag runningFlag(running);

    state = kGreetingState;
    outcome = Outcome::kNotRun;
    failure = SessionFailure::kNone;
    bound = Bound::kNone;
    replyText.clear();
    lastReplyLine.clear();
    password = passwordValue;
    command = commandValue;
    firstArg = firstArgValue;
    secondArg = secondArgValue;
    keywordInfo = FindKeyword(command);
    if (!PrepareWireValues()) {
        outcome = Outcome::kValueRefused;
        return false;
    }
    if (!Connect(host, port)) {
        outcome = Outcome::kUnreachable;
        return false;
    }
    outcome = Outcome::kEndedEarly;
    for (;;) {
        const int code = ReadReply();
        // A limit has reported itself and closed the connection: nothing more to say.
        if (limitHit) {
            outcome = Outcome::kLimitHit;
            break;
        }
        if (!Advance(code)) {
            // A read that failed has said why; otherwise the server said something else.
            if (failure == SessionFailure::kNone && outcome != Outcome::kCompleted) {
                failure = SessionFailure::kUnexpectedReply;
            }
            break;
        }
    }
    if (outcome == Outcome::kCompleted) failure = SessionFailure::kNone;
    return true;
}

bool AdminSession::Connect(const std::string& host, unsigned port) {
    // The whole dialogue's time starts with the connect.
    dialogueDeadline =
        std::chrono::steady_clock::now() + std::chrono::milliseconds(limits.dialogueTimeoutMs);
    limitHit = false;
    bound = Bound::kNone;
    dialogueBytes = 0;
    lastMessageTurn = std::chrono::steady_clock::now();
    CloseSocket();
    if (!transport->Create()) {
        failure = SessionFailure::kCannotCreateSocket;
        Report(kCannotCreateSocketReport);
        return false;
    }
    const bool dialogueEndsFirst = limits.dialogueTimeoutMs < limits.connectTimeoutMs;
    using Result = SocketTransport::ConnectResult;
    const Result result = transport->Connect(
        host, port, dialogueEndsFirst ? limits.dialogueTimeoutMs : limits.connectTimeoutMs);
    if (result == Result::kConnected) return true;
    CloseSocket();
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
            if (keywordInfo == nullptr || index >= keywordInfo->argumentCount) continue;
            name = keywordInfo->arguments[index].reportName;
        }
        std::optional<std::string> converted = Utf8ToCp950(value.text);
        if (!converted) {
            // A remembered password that can never be sent is forgotten, so that the next
            // command asks for another instead of failing the same way.
            if (i == 0 && password == GetStoredPassword()) SetStoredPassword(std::string());
            Report(UnsendableValueReport(name));
            return false;
        }
        value.wire = std::move(*converted);
    }
    return true;
}

bool AdminSession::Advance(int code) {
    switch (state) {
        case kGreetingState:
            if (code != 220) break;
            state = kAfterHeloState;
            SendLine("HELO %s", LocalHostName().c_str());
            return true;
        case kAfterHeloState:
            if (code != 250) break;
            if (keywordInfo != nullptr && keywordInfo->probe) {
                state = kAfterQuitState;
                SendLine("QUIT");
            } else {
                state = kAfterAdmnState;
                SendLine("ADMN");
            }
            return true;
        case kAfterAdmnState:
            if (code != 334) break;
            state = kAfterPasswordState;
            SendSecretBase64(wirePassword);
            return true;
        case kAfterPasswordState:
            if (code != 334) {
                // The server refused the password: the console asks for it again next time.
                SetStoredPassword(std::string());
                break;
            }
            if (SameKeyword(command, kLoginKeyword)) SetStoredPassword(password);
            state = keywordInfo != nullptr ? keywordInfo->StateAfterKeyword() : kAfterPasswordState;
            SendBase64(wireCommand);
            return true;
        case kApwdArgumentState:
        case kAusrAccountState:
        case kAusrPasswordState:
        case kEusrAccountState:
        case kEusrPasswordState:
        case kDusrAccountState:
        case kVlogRecipientState: {
            const ArgumentInfo* argument =
                keywordInfo != nullptr ? keywordInfo->ArgumentIn(state) : nullptr;
            if (argument == nullptr) return false;
            if (code != 334) break;
            SendArgument(static_cast<std::size_t>(argument - keywordInfo->arguments.data()));
            return true;
        }
        case kCommandDoneState:
            if (code != 250) break;
            state = kAfterQuitState;
            SendLine("QUIT");
            return true;
        case kAfterQuitState:
            // The connection stays open until the server closes it.
            if (code == 221) {
                outcome = Outcome::kCompleted;
                Report(kDoneReport);
            } else {
                Report(kFarewellMissingReport);
            }
            return false;
        default:
            return false;
    }

    switch (state) {
        case kGreetingState:
            Report(kGreetingRefusedReport);
            break;
        case kAfterHeloState:
            Report(kHeloRefusedReport);
            break;
        case kCommandDoneState:
            Report(kCommandNotDoneReport);
            break;
        default:
            Report(kAccountRefusedReport);
            break;
    }
    return false;
}

// Sets the state after the argument, then sends it, masked in the reports when it is secret.
void AdminSession::SendArgument(std::size_t index) {
    state = keywordInfo->StateAfterArgument(index);
    if (keywordInfo->arguments[index].secret) {
        SendSecretBase64(wireArguments[index]);
    } else {
        SendBase64(wireArguments[index]);
    }
}

bool AdminSession::ReadLine(std::string& line) {
    std::string raw;
    std::size_t replyBytes = 0;
    return ReadRawLine(raw, line, replyBytes) == LineResult::kLine;
}

AdminSession::LineResult AdminSession::ReadRawLine(std::string& raw, std::string& text,
                                                   std::size_t& replyBytes) {
    using Clock = std::chrono::steady_clock;
    raw.clear();
    text.clear();
    bool cut = false;
    const Clock::time_point lineDeadline =
        Clock::now() + std::chrono::milliseconds(limits.lineTimeoutMs);
    for (;;) {
        if (transport->CancelRequested()) CloseSocket();
        if (!transport->IsOpen()) {
            NoteReadFailure(false);
            break;
        }

        if (receivedPos < received.size()) {
            const char* begin = received.data() + receivedPos;
            const std::size_t available = received.size() - receivedPos;
            const auto* lf = static_cast<const char*>(std::memchr(begin, '\n', available));
            const std::size_t take =
                lf != nullptr ? static_cast<std::size_t>(lf - begin) : available;
            const std::size_t consumed = take + (lf != nullptr ? 1 : 0);
            replyBytes += consumed;
            dialogueBytes += consumed;
            if (replyBytes > limits.maxReplyBytes) {
                return HitLimit(Bound::kReplyBytes, ReplyBytesLimitReport(limits.maxReplyBytes));
            }
            if (dialogueBytes > limits.maxDialogueBytes) {
                return HitLimit(Bound::kDialogueBytes,
                                DialogueBytesLimitReport(limits.maxDialogueBytes));
            }
            // Past the line's size the rest is read and dropped.
            if (!cut) {
                if (reportsInnerCr) {
                    raw.append(begin, take);
                } else {
                    AppendWithoutCr(raw, begin, take);
                }
                if (raw.size() > limits.maxLineBytes) {
                    raw.resize(limits.maxLineBytes);
                    cut = true;
                }
            }
            receivedPos += take;
            if (lf == nullptr) continue;
            ++receivedPos;
            if (reportsInnerCr && !cut && !raw.empty() && raw.back() == '\r') raw.pop_back();
            text = Cp950ToUtf8(raw);
            if (reportsInnerCr) std::erase(raw, '\r');
            if (cut) {
                Report(std::string(kReplyPrefix) + DoublePercent(text) + std::string(kCutLineMark));
                return HitLimit(Bound::kLineBytes, LineBytesLimitReport(limits.maxLineBytes));
            }
            Report(std::string(kReplyPrefix) + DoublePercent(text));
            return LineResult::kLine;
        }

        const Clock::time_point now = Clock::now();
        if (now >= dialogueDeadline) {
            return HitLimit(Bound::kDialogueTime, DialogueDeadlineReport(limits.dialogueTimeoutMs));
        }
        if (now >= lineDeadline) {
            NoteReadFailure(true);
            break;
        }

        if (now - lastMessageTurn >= kMessageTurnInterval) {
            // Only with the buffer read up, as after a read that would block.
            lastMessageTurn = now;
            transport->WaitForLine(0);
            continue;
        }

        received.resize(kReceiveChunk);
        std::size_t count = 0;
        const SocketTransport::ReceiveResult result =
            transport->Receive(received.data(), received.size(), count);
        received.resize(count);
        receivedPos = 0;
        if (result == SocketTransport::ReceiveResult::kData) continue;
        if (result != SocketTransport::ReceiveResult::kWouldBlock) {
            NoteReadFailure(false);
            break;
        }

        const auto left = std::chrono::ceil<std::chrono::milliseconds>(
            std::min(lineDeadline, dialogueDeadline) - Clock::now());
        if (left.count() > 0) transport->WaitForLine(static_cast<std::uint32_t>(left.count()));
        lastMessageTurn = Clock::now();
    }
    // Partial text goes with the failure.
    raw.clear();
    return LineResult::kFailed;
}

void AdminSession::NoteReadFailure(bool deadlinePassed) {
    failure = deadlinePassed || transport->CancelRequested() ? SessionFailure::kNoReplyInTime
                                                             : SessionFailure::kClosedByServer;
}

AdminSession::LineResult AdminSession::HitLimit(Bound which, const std::string& report) {
    failure = SessionFailure::kSessionLimit;
    bound = which;
    Report(report);
    CloseSocket();
    limitHit = true;
    return LineResult::kLimitHit;
}

int AdminSession::ReadReply() {
    replyText.clear();
    lastReplyLine.clear();
    // The code is read from the first three bytes of the reply's lines joined as they come.
    std::string codeBytes;
    auto keepCodeBytes = [&codeBytes](std::string_view piece) {
        if (codeBytes.size() < 3) codeBytes.append(piece.substr(0, 3 - codeBytes.size()));
    };
    bool multiLine = false;
    bool complete = false;
    int firstCode = 0;
    std::size_t lines = 0;
    std::size_t replyBytes = 0;
    std::string raw;
    std::string text;
    while (ReadRawLine(raw, text, replyBytes) == LineResult::kLine) {
        if (++lines > limits.maxReplyLines) {
            HitLimit(Bound::kReplyLines, ReplyLinesLimitReport(limits.maxReplyLines));
            return 0;
        }
        keepCodeBytes(raw);
        if (keepsReplyText) replyText += text;
        lastReplyLine = std::move(text);
        if (raw.size() < 3) continue;
        const bool final = raw.size() == 3 || raw[3] != '-';
        if (!multiLine) {
            if (final) {
                complete = true;
                break;
            }
            firstCode = ReplyCode(raw);
            multiLine = true;
        } else if (final && ReplyCode(raw) == firstCode) {
            complete = true;
            break;
        }
        keepCodeBytes("\n");
        if (keepsReplyText) replyText += '\n';
    }
    // A reply that a failed read cut short is no reply, whatever its first line said.
    return complete ? ReplyCode(codeBytes) : 0;
}

bool AdminSession::SendLine(const char* format, ...) {
    va_list arguments;
    va_start(arguments, format);
    va_list measure;
    va_copy(measure, arguments);
    const int length = std::vsnprintf(nullptr, 0, format, measure);
    va_end(measure);
    std::string line;
    if (length > 0) {
        line.resize(static_cast<std::size_t>(length) + 1);
        std::vsnprintf(line.data(), line.size(), format, arguments);
        line.resize(static_cast<std::size_t>(length));
    }
    va_end(arguments);
    return SendWireLine(line, DoublePercent(Cp950ToUtf8(line)));
}

bool AdminSession::SendBase64(const std::string& value) {
    const std::string line = Base64Of(value);
    return SendWireLine(line, line);
}

bool AdminSession::SendSecretBase64(const std::string& value) {
    return SendWireLine(Base64Of(value), std::string(kMaskedLine));
}

bool AdminSession::SendWireLine(const std::string& line, const std::string& reportText) {
    if (transport->CancelRequested()) CloseSocket();
    if (IsBroken()) {
        Report(kCannotSendReport);
        CloseSocket();
        return false;
    }
    const std::string wire = line + "\r\n";
    if (!transport->SendAll(wire.data(), wire.size())) {
        CloseSocket();
        Report(kCannotSendReport);
        return false;
    }
    Report(reportText);
    return true;
}

bool AdminSession::IsBroken() {
    if (!transport->IsOpen()) return true;
    // Bytes already received count as "a byte is there".
    if (receivedPos < received.size()) return false;
    return transport->IsBroken();
}

void AdminSession::CloseSocket() {
    transport->Close();
    received.clear();
    receivedPos = 0;
}

// The sink may let go of this session from inside its notification: keep it alive until the
// handler is done with its own fields.
void AdminSession::OnSocketConnect() {
    const std::shared_ptr<AdminSession> keepAlive = weak_from_this().lock();
    if (sink != nullptr) sink->OnConnected();
    Report(kConnectedReport);
}

void AdminSession::OnSocketClose() {
    const std::shared_ptr<AdminSession> keepAlive = weak_from_this().lock();
    CloseSocket();
    if (sink != nullptr) sink->OnDisconnected();
    Report(kDisconnectedReport);
}

void AdminSession::Cancel() {
    transport->Cancel();
}

void AdminSession::DeliverNotifications(std::uint32_t timeoutMs) {
    const std::shared_ptr<AdminSession> keepAlive = weak_from_this().lock();
    transport->DeliverNotifications(timeoutMs);
}

void AdminSession::Report(std::string_view text) {
    if (sink != nullptr) sink->Report(std::string(text));
}

}  // namespace pelorin
