/*
 * Runs one admin session to its end and condenses its record into a DialogueResult. RunDialogue
 * creates the session over a socket transport and attaches a RecordCollector as observer, which
 * fills the result line by line and forwards each line to an optional printer. For the length of
 * Run, ActiveSessionScope makes the session the interrupt target and a RunLimit bounds the whole
 * run. Afterwards outcome, timings and failure are read from the session's record, and the
 * observer is detached before the collector leaves scope.
 */
#include "dialogue_runner.h"

#include <chrono>

#include "protocol/admin_session.h"
#include "protocol/admin_vocabulary.h"
#include "protocol/line_grammar.h"
#include "protocol/listed_accounts.h"
#include "protocol/session_record.h"
#include "protocol/socket_connect.h"
#include "run_limit.h"

namespace pelorin::admin {

namespace {

using Kind = SessionLine::Kind;

// The pane's colour of each kind of line.
LineKind LineKindOf(Kind kind) {
    // Sent lines and notes fall through to plain.
    switch (kind) {
        case Kind::kReceived:
            return LineKind::Reply;
        case Kind::kError:
        case Kind::kLimit:
            return LineKind::Error;
        case Kind::kWarning:
            return LineKind::Warning;
        case Kind::kSent:
        case Kind::kNote:
            break;
    }
    return LineKind::Plain;
}

// Error and limit lines share one entry; only notes become local entries.
Entry EntryOf(Kind kind) {
    switch (kind) {
        case Kind::kSent:
            return Entry::kSent;
        case Kind::kReceived:
            return Entry::kReply;
        case Kind::kError:
        case Kind::kLimit:
            return Entry::kError;
        case Kind::kWarning:
            return Entry::kWarning;
        case Kind::kNote:
            break;
    }
    return Entry::kLocal;
}

// Follows the session's record line by line, keeps what the result needs, and passes each
// line on for printing as it comes: nothing of a reply is held but what the result needs.
class RecordCollector : public SessionObserver {
public:
    RecordCollector(DialogueResult& result, LinePrinter* printer, bool keepAccounts)
        : result(result), printer(printer), keepAccounts(keepAccounts) {}

    // The line is turned into display form once, with carriage returns escaped, and that form is
    // what both the result and the printer get.
    void OnLine(const SessionLine& line) override {
        const std::string kept = PaneText(line);
        const std::string shown = DisplayForm(kept, CrShown::kEscaped);
        // Only a line sent at the command stage counts, so the login's own sent lines leave
        // commandSent false.
        if (line.kind == Kind::kSent && line.stage == DialogueStage::kCommandDone) {
            result.commandSent = true;
        }
        if (line.kind == Kind::kReceived) {
            // Lines without a code change nothing; lastReplyCode follows every stage,
            // commandReplyCode only the command's, and each later coded line overwrites the
            // earlier one.
            if (line.code) {
                result.lastReplyCode = *line.code;
                result.lastReplyStage = line.stage;
                if (line.stage == DialogueStage::kCommandDone) {
                    result.commandReplyCode = line.code;
                    result.commandReply = shown;
                }
            }
            // Which received lines name an account is left to ListedAccount; nothing is collected
            // unless the request asked for it.
            if (keepAccounts) {
                if (std::optional<std::string> account = ListedAccount(line)) {
                    result.accounts.push_back(std::move(*account));
                }
            }
        }
        // A limit line counts as an error too, and the last one seen is the report kept.
        if (line.kind == Kind::kError || line.kind == Kind::kLimit) result.errorTold = true;
        if (line.kind == Kind::kLimit) result.limitReport = shown;
        if (printer) {
            printer->PrintLine(LineKindOf(line.kind), EntryOf(line.kind), shown,
                               line.kind == Kind::kReceived ? line.code : std::nullopt);
        }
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
};

// Clears the interrupt target however the run ends: the handler's own one, or the shared
// list of a run among others.
class ActiveSessionScope {
public:
    // With shared given, the session goes into that list and interrupts is not touched; the
    // destructor undoes the same branch when the scope ends.
    ActiveSessionScope(InterruptWatch& interrupts, ActiveSessions* shared, AdminSession* session)
        : interrupts(interrupts), shared(shared), session(session) {
        if (shared) {
            shared->Add(session);
        } else {
            interrupts.SetActiveSession(session);
        }
    }
    ~ActiveSessionScope() {
        if (shared) {
            shared->Remove(session);
        } else {
            interrupts.SetActiveSession(nullptr);
        }
    }
    ActiveSessionScope(const ActiveSessionScope&) = delete;
    ActiveSessionScope& operator=(const ActiveSessionScope&) = delete;

private:
    InterruptWatch& interrupts;
    ActiveSessions* shared;
    AdminSession* session;
};

double Seconds(std::chrono::steady_clock::duration duration) {
    return std::chrono::duration<double>(duration).count();
}

}  // namespace

DialogueResult RunDialogue(const DialogueRequest& request, LinePrinter* printer,
                           InterruptWatch& interrupts, ActiveSessions* shared) {
    DialogueResult result;
    auto started = std::chrono::steady_clock::now();
    RecordCollector collector(result, printer, request.keepAccounts);
    std::shared_ptr<AdminSession> session =
        AdminSession::Create(nullptr, request.timeoutMs, [&request](TransportEvents& events) {
            return MakeSocketTransportWith(events, request.families);
        });
    // The session keeps no reply text of its own; the collector holds only what the result needs.
    session->SetKeepsReplyText(false);
    session->SetReportsInnerCr(true);
    session->SetObserver(&collector);
    {
        // Scope and limit end with this block, so the interrupt target is cleared before
        // interrupted is read and the observer is detached.
        ActiveSessionScope scope(interrupts, shared, session.get());
        RunLimit limit(*session, std::chrono::milliseconds(request.runLimitMs));
        result.reached = session->Run(request.host, request.port, request.password, request.keyword,
                                      request.firstArg, request.secondArg);
        // Measured from before the session was created, so setup time is included.
        result.seconds = Seconds(std::chrono::steady_clock::now() - started);
        const SessionRecord& record = session->Record();
        result.completed = record.outcome == AdminSession::Outcome::kCompleted;
        if (record.connected) result.connectSeconds = Seconds(*record.connected);
        if (record.greeted) result.greetingSeconds = Seconds(*record.greeted);
        // A dialogue that completed is never timed out, even if the limit expired at its end.
        result.timedOut = !result.completed && limit.Expired();
        result.failure = session->LastFailure();
        // lastReply and limitBound are filled only for a run that connected but did not complete,
        // limitBound only when a session bound ended it.
        if (result.reached && !result.completed) {
            result.lastReply = VisibleControls(session->LastReplyLine());
            if (record.outcome == AdminSession::Outcome::kLimitHit)
                result.limitBound = record.bound;
        }
        // A partial account list from a failed run is dropped.
        if (!result.completed) result.accounts.clear();
        // The server's close is awaited, up to kCloseWaitMs, only when printing a completed run
        // that was not interrupted.
        if (printer && result.completed && !interrupts.Requested()) {
            session->DeliverNotifications(kCloseWaitMs);
        }
    }
    result.interrupted = interrupts.Requested();
    // The collector dies with this frame: the session must not tell it anything afterwards.
    session->SetObserver(nullptr);
    return result;
}

}  // namespace pelorin::admin
