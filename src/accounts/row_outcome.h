#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "accounts/bulk_result.h"
#include "protocol/admin_vocabulary.h"
#include "protocol/session_record.h"

namespace pelorin {

// What one row's add or new-password dialogue came to, gathered from the session's record.
struct RowDialogue {
    // The command's last line went out: from here on the server may have made the change.
    bool commandSent = false;
    // The reply to that last line and its last line, in display form.
    std::optional<int> commandReplyCode;
    std::string commandReply;
    // The last reply with a code, and whether it answered the account or its password.
    int lastReplyCode = 0;
    std::string lastReply;
    bool lastReplyToValue = false;
};

// The stages that await the server's word on the account's name or password.
bool IsAccountValueStage(DialogueStage stage);

// Follows one line of the session's record into `dialogue`; `shown` is the line as the caller
// shows it.
void FollowRowLine(RowDialogue& dialogue, const SessionLine& line, const std::string& shown);

struct RowVerdict {
    RowOutcome outcome = RowOutcome::kNotSent;
    // What the result file keeps: the server's line, or `reason` when the server said nothing.
    std::string serverLine;
    // Whatever kept this row from the server (no reply, no connection) keeps the next ones
    // from it too: the run stops.
    bool stopsRun = false;
};

// The line with every occurrence of the password, as sent and as shown, made kMaskedLine: a
// server may quote the password it refuses, and the line goes into the result file and the
// window's list.
std::string MaskPassword(std::string line, std::string_view password);

// reason: why the dialogue did not complete, in the caller's words; empty when it did.
// password: the one the row sent, kept out of the verdict's line.
RowVerdict JudgeRow(const RowDialogue& dialogue, const std::string& reason,
                    std::string_view password);

}  // namespace pelorin
