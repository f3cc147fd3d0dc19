#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "protocol/session_record.h"

namespace pelorin {

// A line of a multi-line reply before its last: "250-..." rather than "250 ...".
bool IsContinuationLine(std::string_view line);

// The account a line of a run's record names: the text after "NNN-" of a continuation line of
// the command's own reply (the list command's reply names one account a line; its last line is
// the server's closing words). Kept in the form the pane keeps it (UTF-8, "%" doubled), which
// is no larger than what was received; nothing for any other line.
std::optional<std::string> ListedAccount(const SessionLine& line);

// A kept account as a list, a file or a terminal shows it: "%" single, control characters
// (a CR inside the line among them) made visible.
std::string ListedAccountName(std::string_view kept);

}  // namespace pelorin
