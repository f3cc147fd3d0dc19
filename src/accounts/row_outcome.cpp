#include "accounts/row_outcome.h"

namespace pelorin {

bool IsAccountValueStage(DialogueStage stage) {
    switch (stage) {
        case DialogueStage::kAusrAccount:
        case DialogueStage::kAusrPassword:
        case DialogueStage::kEusrAccount:
        case DialogueStage::kEusrPassword:
            return true;
        default:
            return false;
    }
}

void FollowRowLine(RowDialogue& dialogue, const SessionLine& line, const std::string& shown) {
    if (line.kind == SessionLine::Kind::kSent && line.stage == DialogueStage::kCommandDone) {
        dialogue.commandSent = true;
    }
    if (line.kind != SessionLine::Kind::kReceived || !line.code) return;
    dialogue.lastReplyCode = *line.code;
    dialogue.lastReply = shown;
    dialogue.lastReplyToValue = IsAccountValueStage(line.stage);
    if (line.stage == DialogueStage::kCommandDone) {
        dialogue.commandReplyCode = line.code;
        dialogue.commandReply = shown;
    }
}

RowVerdict JudgeRow(const RowDialogue& dialogue, const std::string& reason) {
    RowVerdict verdict;
    if (dialogue.commandReplyCode == 250) {
        // Accepted: a farewell that went wrong afterwards changes nothing.
        verdict.outcome = RowOutcome::kDone;
        verdict.serverLine = dialogue.commandReply;
    } else if (dialogue.commandReplyCode) {
        verdict.outcome = RowOutcome::kRefused;
        verdict.serverLine = dialogue.commandReply;
    } else if (dialogue.lastReplyCode != 0 && !dialogue.commandSent && dialogue.lastReplyToValue) {
        // The server refused the account's name or its password before the command was whole.
        verdict.outcome = RowOutcome::kRefused;
        verdict.serverLine = dialogue.lastReply;
    } else {
        verdict.outcome = dialogue.commandSent ? RowOutcome::kUncertain : RowOutcome::kNotSent;
        verdict.serverLine = reason;
        verdict.stopsRun = true;
    }
    return verdict;
}

}  // namespace pelorin
