#include "dialogue_runner.h"

#include <chrono>

#include "console/pane_model.h"
#include "protocol/admin_session.h"
#include "protocol/session_sink.h"
#include "run_limit.h"
#include "safe_text.h"

namespace pelorin::admin {

namespace {

// The session's last words of a dialogue that went all the way.
constexpr std::string_view kCompletedText = "完成！";
// What the console writes for the two transport notifications.
constexpr std::string_view kConnectedText = "連線到 SMTP 伺服器";
constexpr std::string_view kDisconnectedText = "中斷與 SMTP 伺服器連線";

// Reads the reports as the console's pane would, keeps what decides the exit code, and
// passes each line on for printing.
class ReportCollector : public SessionSink {
public:
    using Clock = std::chrono::steady_clock;

    ReportCollector(DialogueResult& result, LinePrinter* printer, Clock::time_point started)
        : result(result), printer(printer), started(started) {}

    void Report(const std::string& text) override {
        RoutedLine routed = RouteReport(text);
        std::string shown = DisplayForm(routed.text);
        if (routed.kind == LineKind::Reply) {
            if (!result.greetingSeconds) {
                result.greetingSeconds =
                    std::chrono::duration<double>(Clock::now() - started).count();
            }
            if (std::optional<int> code = LeadingReplyCode(shown)) result.lastReplyCode = *code;
        }
        if (routed.kind == LineKind::Plain && shown == kCompletedText) result.completed = true;
        if (routed.kind == LineKind::Error && result.firstError.empty()) {
            result.firstError = shown;
        }
        if (routed.kind == LineKind::Warning && result.firstWarning.empty()) {
            result.firstWarning = shown;
        }
        if (printer) printer->PrintLine(routed.kind, shown);
    }
    void OnConnected() override {
        if (printer) printer->PrintLine(LineKind::Reply, kConnectedText);
    }
    void OnDisconnected() override {
        if (printer) printer->PrintLine(LineKind::Reply, kDisconnectedText);
    }

private:
    DialogueResult& result;
    LinePrinter* printer;
    Clock::time_point started;
};

// Clears the interrupt target however the run ends.
class ActiveSessionScope {
public:
    ActiveSessionScope(InterruptWatch& interrupts, AdminSession* session) : interrupts(interrupts) {
        interrupts.SetActiveSession(session);
    }
    ~ActiveSessionScope() { interrupts.SetActiveSession(nullptr); }
    ActiveSessionScope(const ActiveSessionScope&) = delete;
    ActiveSessionScope& operator=(const ActiveSessionScope&) = delete;

private:
    InterruptWatch& interrupts;
};

}  // namespace

std::optional<int> LeadingReplyCode(std::string_view line) {
    if (line.size() < 3) return std::nullopt;
    int code = 0;
    for (char c : line.substr(0, 3)) {
        if (c < '0' || c > '9') return std::nullopt;
        code = code * 10 + (c - '0');
    }
    return code;
}

DialogueResult RunDialogue(const DialogueRequest& request, LinePrinter* printer,
                           InterruptWatch& interrupts) {
    DialogueResult result;
    auto started = std::chrono::steady_clock::now();
    ReportCollector collector(result, printer, started);
    std::shared_ptr<AdminSession> session = AdminSession::Create(&collector, request.timeoutMs);
    {
        ActiveSessionScope scope(interrupts, session.get());
        RunLimit limit(*session, std::chrono::milliseconds(request.runLimitMs));
        result.reached = session->Run(request.host, request.port, request.password, request.keyword,
                                      request.firstArg, request.secondArg);
        result.seconds =
            std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
        result.timedOut = !result.completed && limit.Expired();
        if (result.reached && !result.completed) {
            const std::string& reply = session->ReplyText();
            result.lastReply = SafeText(reply.substr(reply.rfind('\n') + 1));
            result.closedByServer = !result.timedOut && session->IsBroken();
        }
        if (printer && result.completed && !interrupts.Requested()) {
            session->DeliverNotifications(kCloseWaitMs);
        }
    }
    result.interrupted = interrupts.Requested();
    // The collector dies with this frame: the session must not report to it afterwards.
    session->SetSink(nullptr);
    return result;
}

}  // namespace pelorin::admin
