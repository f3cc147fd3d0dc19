#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "fleet/server_states.h"

namespace pelorin {

// What one finished probe puts in the console's pane.
struct ProbePaneShare {
    // The session's whole conversation, as a probe of the console's one server shows it.
    bool conversation = false;
    // One line of the console's own: the server failed (with its reason), or came back (with
    // how long it was down).
    enum class Line { kNone, kFailed, kCameBack };
    Line line = Line::kNone;
};

// With one server the pane is as it has always been: every probe's conversation. With two
// or more, only the selected server talks in full; of the others, a probe that went through
// says nothing (the window's server strip shows it), a failed one says so in one line, and
// the first success after failures says it came back. The line the console writes as a probe
// starts belongs to the conversation: only where the conversation is shown.
ProbePaneShare PaneShareOf(std::size_t serverCount, bool selected, Transition transition);

// Pane texts of one server: with two or more servers every line names its server, as
// "[name] " right after the time stamp, so that lines of several servers can be told apart;
// with one server the text is left as it is. Both take format texts ("%%" for "%") and the
// name as the user typed it.
//
// For a text that is already routed (a pane writer's text, without the grammar's prefix).
std::string NamedPaneText(std::string_view text, std::string_view serverName,
                          std::size_t serverCount);
// For a session's report, whose grammar prefix ("|||", "ERR-", ...) picks its colour: the name
// goes after the prefix, so that the line keeps its colour. A plain report's name goes
// first, and stands in brackets so that no name can read as a prefix.
std::string NamedReport(std::string_view report, std::string_view serverName,
                        std::size_t serverCount);

}  // namespace pelorin
