#include "protocol/admin_session.h"

#include <chrono>
#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "core/cp950.h"
#include "protocol/base64_codec.h"
#include "protocol/stored_admin_password.h"

namespace pelorin {
namespace {

constexpr std::size_t kReceiveChunk = 4096;
// Lines that carry a password are shown as this instead of their base64 text, which is no
// disguise at all.
constexpr char kMaskedLine[] = "********";

constexpr char kCannotCreateSocket[] = "ERR-無法建立通訊端";
constexpr char kCannotConnect[] = "ERR-無法連線到遠端伺服器";
constexpr char kCannotSend[] = "ERR-無法傳遞回應，中斷連線";
constexpr char kGreetingRefused[] = "ERR-無效的回應(伺服器名稱無法解析),期望的回應為220";
constexpr char kHeloRefused[] = "ERR-無效的回應(無法與伺服器建立連線),期望的回應為220";
constexpr char kAccountRefused[] = "ERR-無效的回應(帳號錯誤),期望的回應為334";
constexpr char kCommandNotDone[] = "WARN無效的回應,期望的回應為250";
constexpr char kFarewellMissing[] = "WARN無效的回應！";
constexpr char kDone[] = "完成！";
constexpr char kConnected[] = "連線到 SMTP 伺服器...";
constexpr char kDisconnected[] = "中斷連線！";

// The names under which a value that cannot be sent is reported.
constexpr char kAdminPasswordName[] = "管理者密碼";
constexpr char kKeywordName[] = "指令";
constexpr char kNewAdminPasswordName[] = "新管理者密碼";
constexpr char kAccountName[] = "帳號";
constexpr char kRecipientName[] = "收件人地址";
constexpr char kAccountPasswordName[] = "帳號密碼";

// Dialogue states; the numbers are the ones the protocol's documentation uses.
enum State : int {
    kGreeting = 0,
    kAfterHelo = 1,
    kAfterAdmn = 2,
    kApwdArgument = 6,
    kAusrAccount = 7,
    kAusrPassword = 8,
    kEusrAccount = 9,
    kEusrPassword = 10,
    kDusrAccount = 11,
    kCommandDone = 13,
    kAfterQuit = 14,
    kAfterPassword = 15,
    kVlogRecipient = 16,
};

bool SameKeyword(std::string_view value, std::string_view keyword) {
    if (value.size() != keyword.size()) return false;
    for (std::size_t i = 0; i < value.size(); ++i) {
        char c = value[i];
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
        if (c != keyword[i]) return false;
    }
    return true;
}

// State after the keyword line; an unknown keyword stays where it is.
int StateAfterKeyword(std::string_view command) {
    struct Route {
        const char* keyword;
        int next;
    };
    static constexpr Route kRoutes[] = {
        {"NONE", kCommandDone}, {"APWD", kApwdArgument},  {"AUSR", kAusrAccount},
        {"EUSR", kEusrAccount}, {"DUSR", kDusrAccount},   {"QUSR", kCommandDone},
        {"RSTA", kCommandDone}, {"VLOG", kVlogRecipient},
    };
    for (const Route& route : kRoutes) {
        if (SameKeyword(command, route.keyword)) return route.next;
    }
    return kAfterPassword;
}

// Report texts are format texts: outside text has every "%" doubled.
std::string DoublePercent(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (const char c : text) {
        out += c;
        if (c == '%') out += '%';
    }
    return out;
}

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

}  // namespace

std::shared_ptr<AdminSession> AdminSession::Create(SessionSink* sink,
                                                   std::uint32_t replyTimeoutMs) {
    return std::shared_ptr<AdminSession>(new AdminSession(sink, replyTimeoutMs));
}

AdminSession::AdminSession(SessionSink* sinkValue, std::uint32_t replyTimeout)
    : sink(sinkValue), replyTimeoutMs(replyTimeout), transport(MakeSocketTransport(*this)) {}

// The transport closes an open socket silently.
AdminSession::~AdminSession() = default;

bool AdminSession::Run(const std::string& host, unsigned port, const std::string& passwordValue,
                       const std::string& commandValue, const std::string& firstArgValue,
                       const std::string& secondArgValue) {
    if (running) return false;
    // Whatever the owner does while messages are dispatched, this object outlives the run.
    const std::shared_ptr<AdminSession> keepAlive = shared_from_this();
    const RunningFlag runningFlag(running);

    state = kGreeting;
    replyText.clear();
    password = passwordValue;
    command = commandValue;
    firstArg = firstArgValue;
    secondArg = secondArgValue;
    if (!PrepareWireValues() || !Connect(host, port)) return false;
    while (Advance(ReadReply())) {
    }
    return true;
}

bool AdminSession::Connect(const std::string& host, unsigned port) {
    CloseSocket();
    if (!transport->Create()) {
        Report(kCannotCreateSocket);
        return false;
    }
    if (!transport->Connect(host, port)) {
        CloseSocket();
        Report(kCannotConnect);
        return false;
    }
    return true;
}

// Converts every value this command sends base64-encoded, before anything goes on the wire:
// a value that code page 950 cannot carry is refused rather than sent damaged.
bool AdminSession::PrepareWireValues() {
    wirePassword.clear();
    wireCommand.clear();
    wireFirstArg.clear();
    wireSecondArg.clear();
    if (SameKeyword(command, "TEST")) return true;

    const char* firstName = nullptr;
    const char* secondName = nullptr;
    if (SameKeyword(command, "APWD")) {
        firstName = kNewAdminPasswordName;
    } else if (SameKeyword(command, "AUSR") || SameKeyword(command, "EUSR")) {
        firstName = kAccountName;
        secondName = kAccountPasswordName;
    } else if (SameKeyword(command, "DUSR")) {
        firstName = kAccountName;
    } else if (SameKeyword(command, "VLOG")) {
        firstName = kRecipientName;
    }

    struct Value {
        const std::string& text;
        std::string& wire;
        const char* name;
    };
    const Value values[] = {
        {password, wirePassword, kAdminPasswordName},
        {command, wireCommand, kKeywordName},
        {firstArg, wireFirstArg, firstName},
        {secondArg, wireSecondArg, secondName},
    };
    for (const Value& value : values) {
        if (value.name == nullptr) continue;  // not sent by this command
        std::optional<std::string> converted = Utf8ToCp950(value.text);
        if (!converted) {
            Report(std::string("ERR-") + value.name + "含有 Big5 無法表示的字元，無法傳送");
            return false;
        }
        value.wire = std::move(*converted);
    }
    return true;
}

bool AdminSession::Advance(int code) {
    switch (state) {
        case kGreeting:
            if (code != 220) break;
            state = kAfterHelo;
            SendLine("HELO %s", LocalHostName().c_str());
            return true;
        case kAfterHelo:
            if (code != 250) break;
            if (SameKeyword(command, "TEST")) {
                state = kAfterQuit;
                SendLine("QUIT");
            } else {
                state = kAfterAdmn;
                SendLine("ADMN");
            }
            return true;
        case kAfterAdmn:
            if (code != 334) break;
            state = kAfterPassword;
            SendSecretBase64(wirePassword);
            return true;
        case kAfterPassword:
            if (code != 334) {
                // The server refused the password: the console asks for it again next time.
                SetStoredPassword(std::string());
                break;
            }
            if (SameKeyword(command, "NONE")) SetStoredPassword(password);
            state = StateAfterKeyword(command);
            SendBase64(wireCommand);
            return true;
        case kApwdArgument:
            if (code != 334) break;
            state = kCommandDone;
            SendSecretBase64(wireFirstArg);
            return true;
        case kAusrAccount:
        case kEusrAccount:
            if (code != 334) break;
            state = state == kAusrAccount ? kAusrPassword : kEusrPassword;
            SendBase64(wireFirstArg);
            return true;
        case kAusrPassword:
        case kEusrPassword:
            if (code != 334) break;
            state = kCommandDone;
            SendSecretBase64(wireSecondArg);
            return true;
        case kDusrAccount:
        case kVlogRecipient:
            if (code != 334) break;
            state = kCommandDone;
            SendBase64(wireFirstArg);
            return true;
        case kCommandDone:
            if (code != 250) break;
            state = kAfterQuit;
            SendLine("QUIT");
            return true;
        case kAfterQuit:
            // The connection stays open until the server closes it.
            Report(code == 221 ? kDone : kFarewellMissing);
            return false;
        default:
            return false;
    }

    switch (state) {
        case kGreeting:
            Report(kGreetingRefused);
            break;
        case kAfterHelo:
            Report(kHeloRefused);
            break;
        case kCommandDone:
            Report(kCommandNotDone);
            break;
        default:
            Report(kAccountRefused);
            break;
    }
    return false;
}

bool AdminSession::ReadLine(std::string& line) {
    std::string raw;
    return ReadRawLine(raw, line);
}

bool AdminSession::ReadRawLine(std::string& raw, std::string& text) {
    using Clock = std::chrono::steady_clock;
    raw.clear();
    text.clear();
    const Clock::time_point start = Clock::now();
    for (;;) {
        if (transport->CancelRequested()) CloseSocket();
        if (!transport->IsOpen()) break;

        if (receivedPos < received.size()) {
            const char* begin = received.data() + receivedPos;
            const std::size_t available = received.size() - receivedPos;
            const auto* lf = static_cast<const char*>(std::memchr(begin, '\n', available));
            const std::size_t take =
                lf != nullptr ? static_cast<std::size_t>(lf - begin) : available;
            AppendWithoutCr(raw, begin, take);
            receivedPos += take;
            if (lf == nullptr) continue;
            ++receivedPos;
            text = Cp950ToUtf8(raw);
            Report("|||" + DoublePercent(text));
            return true;
        }

        const auto elapsed =
            std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start).count();
        if (elapsed >= static_cast<long long>(replyTimeoutMs)) break;

        received.resize(kReceiveChunk);
        std::size_t count = 0;
        const SocketTransport::ReceiveResult result =
            transport->Receive(received.data(), received.size(), count);
        received.resize(count);
        receivedPos = 0;
        if (result == SocketTransport::ReceiveResult::kData) continue;
        if (result != SocketTransport::ReceiveResult::kWouldBlock) break;

        const auto waited =
            std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start).count();
        if (waited >= static_cast<long long>(replyTimeoutMs)) break;
        transport->WaitForLine(static_cast<std::uint32_t>(replyTimeoutMs - waited));
    }
    // Partial text goes with the failure.
    raw.clear();
    return false;
}

int AdminSession::ReadReply() {
    replyText.clear();
    std::string rawReply;
    bool multiLine = false;
    int firstCode = 0;
    std::string raw;
    std::string text;
    while (ReadRawLine(raw, text)) {
        rawReply += raw;
        replyText += text;
        if (raw.size() < 3) continue;
        const bool final = raw.size() == 3 || raw[3] != '-';
        if (!multiLine) {
            if (final) break;
            firstCode = ReplyCode(raw);
            multiLine = true;
        } else if (final && ReplyCode(raw) == firstCode) {
            break;
        }
        rawReply += '\n';
        replyText += '\n';
    }
    return ReplyCode(rawReply);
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
    return SendWireLine(Base64Of(value), kMaskedLine);
}

bool AdminSession::SendWireLine(const std::string& line, const std::string& reportText) {
    if (transport->CancelRequested()) CloseSocket();
    if (IsBroken()) {
        Report(kCannotSend);
        CloseSocket();
        return false;
    }
    const std::string wire = line + "\r\n";
    if (!transport->SendAll(wire.data(), wire.size())) {
        CloseSocket();
        Report(kCannotSend);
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
    Report(kConnected);
}

void AdminSession::OnSocketClose() {
    const std::shared_ptr<AdminSession> keepAlive = weak_from_this().lock();
    CloseSocket();
    if (sink != nullptr) sink->OnDisconnected();
    Report(kDisconnected);
}

void AdminSession::Cancel() {
    transport->Cancel();
}

void AdminSession::DeliverNotifications(std::uint32_t timeoutMs) {
    const std::shared_ptr<AdminSession> keepAlive = weak_from_this().lock();
    transport->DeliverNotifications(timeoutMs);
}

void AdminSession::Report(const std::string& text) {
    if (sink != nullptr) sink->Report(text);
}

}  // namespace pelorin
