#include "dialogue_runner.h"

#include <chrono>
#include <vector>

#include "reply_code.h"

#include "protocol/admin_session.h"
#include "protocol/admin_vocabulary.h"
#include "protocol/line_grammar.h"
#include "protocol/session_sink.h"
#include "run_limit.h"
#include "timed_transport.h"

namespace pelorin::admin {

namespace {

// The session's plain reports that are notes of this side; its other plain reports are the
// lines it sent.
constexpr std::string_view kSessionNotes[] = {kDoneReport, kConnectedReport, kDisconnectedReport};

Entry EntryOf(LineKind kind, std::string_view text) {
    switch (kind) {
        case LineKind::Reply:
        case LineKind::AltReply:
            return Entry::kReply;
        case LineKind::Error:
            return Entry::kError;
        case LineKind::Warning:
            return Entry::kWarning;
        case LineKind::Plain:
            break;
    }
    for (std::string_view note : kSessionNotes) {
        if (text == note) return Entry::kLocal;
    }
    return Entry::kSent;
}

// Reads the reports as the console's pane would, keeps the first error, and passes each
// line on for printing as it comes: nothing of a reply is held but what the result needs.
class ReportCollector : public SessionSink {
public:
    using Clock = std::chrono::steady_clock;

    ReportCollector(DialogueResult& result, LinePrinter* printer, bool keepAccounts,
                    Clock::time_point started)
        : result(result), printer(printer), keepAccounts(keepAccounts), started(started) {}

    // The session whose stage tells which reply is the command's own.
    void Follow(const AdminSession* value) { session = value; }

    void Report(const std::string& text) override {
        RoutedLine routed = RouteReport(text);
        std::string shown = DisplayForm(routed.text, CrShown::kEscaped);
        if (routed.kind == LineKind::Reply) {
            if (!result.greetingSeconds) {
                result.greetingSeconds =
                    std::chrono::duration<double>(Clock::now() - started).count();
            }
            if (std::optional<int> code = LeadingReplyCode(shown)) result.lastReplyCode = *code;
            if (keepAccounts && session != nullptr && session->State() == kCommandDoneState &&
                IsContinuationLine(shown)) {
                // Kept in the received form, which is shown only on output; a line whose first
                // four bytes change when shown keeps its shown rest, which shows as itself.
                result.accounts.push_back(routed.text.compare(0, 4, shown, 0, 4) == 0
                                              ? routed.text.substr(4)
                                              : DoublePercent(shown.substr(4)));
            }
        }
        if (routed.kind == LineKind::Error && result.firstError.empty()) {
            result.firstError = shown;
        }
        if (printer) printer->PrintLine(routed.kind, EntryOf(routed.kind, shown), shown);
    }
    void OnConnected() override {
        if (printer) printer->PrintLine(LineKind::Reply, Entry::kLocal, kSinkConnectedText);
    }
    void OnDisconnected() override {
        if (printer) printer->PrintLine(LineKind::Reply, Entry::kLocal, kSinkDisconnectedText);
    }

private:
    DialogueResult& result;
    LinePrinter* printer;
    const bool keepAccounts;
    const AdminSession* session = nullptr;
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

DialogueResult RunDialogue(const DialogueRequest& request, LinePrinter* printer,
                           InterruptWatch& interrupts) {
    DialogueResult result;
    auto started = std::chrono::steady_clock::now();
    ReportCollector collector(result, printer, request.keepAccounts, started);
    std::optional<std::chrono::steady_clock::time_point> connectedAt;
    std::shared_ptr<AdminSession> session = AdminSession::Create(
        &collector, request.timeoutMs, [&connectedAt, &request](TransportEvents& events) {
            return std::make_unique<TimedTransport>(MakeSocketTransportWith(events, request.families),
                                                    connectedAt);
        });
    session->SetKeepsReplyText(false);
    session->SetReportsInnerCr(true);
    collector.Follow(session.get());
    {
        ActiveSessionScope scope(interrupts, session.get());
        RunLimit limit(*session, std::chrono::milliseconds(request.runLimitMs));
        result.reached = session->Run(request.host, request.port, request.password, request.keyword,
                                      request.firstArg, request.secondArg);
        result.seconds =
            std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
        result.completed = session->LastOutcome() == AdminSession::Outcome::kCompleted;
        if (connectedAt) {
            result.connectSeconds = std::chrono::duration<double>(*connectedAt - started).count();
        }
        result.timedOut = !result.completed && limit.Expired();
        result.failure = session->LastFailure();
        if (result.reached && !result.completed) {
            result.lastReply = VisibleControls(session->LastReplyLine());
            if (session->LastOutcome() == AdminSession::Outcome::kLimitHit) {
                result.limitBound = session->LastBound();
                result.limitReport = result.firstError;
            }
        }
        if (!result.completed) result.accounts.clear();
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
