#include "dialogue_runner.h"

#include <chrono>

#include "protocol/admin_session.h"
#include "protocol/admin_vocabulary.h"
#include "protocol/line_grammar.h"
#include "protocol/session_sink.h"

namespace pelorin::admin {

namespace {

// Reads the reports as the console's pane would, keeps the first error and warning, and
// passes each line on for printing.
class ReportCollector : public SessionSink {
public:
    ReportCollector(DialogueResult& result, LinePrinter* printer)
        : result(result), printer(printer) {}

    void Report(const std::string& text) override {
        RoutedLine routed = RouteReport(text);
        std::string shown = DisplayForm(routed.text);
        if (routed.kind == LineKind::Error && result.firstError.empty()) {
            result.firstError = shown;
        }
        if (routed.kind == LineKind::Warning && result.firstWarning.empty()) {
            result.firstWarning = shown;
        }
        if (printer) printer->PrintLine(routed.kind, shown);
    }
    void OnConnected() override {
        if (printer) printer->PrintLine(LineKind::Reply, kSinkConnectedText);
    }
    void OnDisconnected() override {
        if (printer) printer->PrintLine(LineKind::Reply, kSinkDisconnectedText);
    }

private:
    DialogueResult& result;
    LinePrinter* printer;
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
    ReportCollector collector(result, printer);
    std::shared_ptr<AdminSession> session = AdminSession::Create(&collector, request.timeoutMs);
    {
        ActiveSessionScope scope(interrupts, session.get());
        auto started = std::chrono::steady_clock::now();
        result.reached = session->Run(request.host, request.port, request.password, request.keyword,
                                      request.firstArg, request.secondArg);
        result.seconds =
            std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
        result.completed = session->LastOutcome() == AdminSession::Outcome::kCompleted;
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
