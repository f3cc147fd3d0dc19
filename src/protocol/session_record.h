#pragma once

#include <chrono>
#include <optional>
#include <string>

#include "protocol/admin_vocabulary.h"

namespace pelorin {

// How a run ended, for owners that act on the outcome rather than on the texts.
enum class SessionOutcome {
    kNotRun,        // nothing done yet, or refused while running
    kValueRefused,  // a value could not be sent: nothing was connected
    kUnreachable,   // no socket or no connection
    kCompleted,     // the dialogue reached its end (221 to QUIT)
    kEndedEarly,    // connected, and the dialogue stopped at a reply it did not await
    kLimitHit,      // connected, and a bound of session_limits.h ended it
};

// Which bound of session_limits.h ended a run, for owners that name it in their own words.
enum class SessionBound {
    kNone,
    kLineBytes,
    kReplyBytes,
    kReplyLines,
    kDialogueBytes,
    kDialogueTime
};

// What a run learned of the admin password it was given, for the owner that remembers one.
enum class PasswordFact {
    kNone,
    kAccepted,    // taken by a login (NONE): the one to remember
    kRefused,     // the server refused it: the remembered one is forgotten
    kUnsendable,  // code page 950 cannot carry it: forgotten if it is the remembered one
};

// One line of a run as the session reports it, typed.
struct SessionLine {
    enum class Kind {
        kSent,      // a line put on the wire (a secret one masked)
        kReceived,  // a line the server sent, a cut one with its mark
        kNote,      // this side's own note: connected, done, disconnected
        kError,
        kWarning,
        kLimit,  // a bound of session_limits.h ended the run
    };
    Kind kind = Kind::kNote;
    // UTF-8, exactly as meant ("%" is one "%"), without the pane's prefix.
    std::string text;
    // A received line that starts with three digits: their value.
    std::optional<int> code;
    // The stage the dialogue was in: for a received line, the one awaiting its reply.
    DialogueStage stage = DialogueStage::kGreeting;
    // Since the run began.
    std::chrono::steady_clock::duration sinceStart{};
};

// Receives a run's record as the session builds it, so that an owner keeps only what it
// needs of a long reply. Called on the session's thread, inside Run and its notifications.
class SessionObserver {
public:
    virtual ~SessionObserver() = default;
    virtual void OnLine(const SessionLine& line) = 0;
    // The transport's connect and close notifications, before the note each brings.
    virtual void OnConnected() {}
    virtual void OnDisconnected() {}
    // As soon as it is known, before the next line goes out; `password` is the one the run
    // was given.
    virtual void OnPasswordFact(PasswordFact, const std::string& /*password*/) {}
};

// The facts of the last run beside its lines.
struct SessionRecord {
    SessionOutcome outcome = SessionOutcome::kNotRun;
    SessionBound bound = SessionBound::kNone;
    PasswordFact password = PasswordFact::kNone;
    // Since the run began: the connection made, the first line received.
    std::optional<std::chrono::steady_clock::duration> connected;
    std::optional<std::chrono::steady_clock::duration> greeted;
};

// The line as the pane's grammar writes it (protocol/line_grammar.h): its prefix, "%" doubled.
std::string ReportText(const SessionLine& line);

// What the pane keeps of the line before it shows it: the report routed by the pane's
// grammar, so trimmed at both ends and without its prefix ("%" still doubled).
std::string PaneText(const SessionLine& line);

// A report of the vocabulary (admin_vocabulary.h) as the text of a typed line: its error or
// warning prefix taken off.
std::string LineText(std::string_view report);

// The three digits a line starts with; nothing when it does not.
std::optional<int> LeadingReplyCode(std::string_view line);

}  // namespace pelorin
