/*
 * Turns the session record of one account row into a verdict for the result file. FollowRowLine is
 * fed each record line in order and keeps in RowDialogue whether the command's last line went out,
 * the latest coded reply and the reply to the command itself. JudgeRow reads that state to choose
 * done, refused, uncertain or not sent. MaskPassword then scrubs the password from the kept line
 * in its raw, shown and base64 forms.
 */
#include "accounts/row_outcome.h"

#include <cstdint>
#include <optional>
#include <utility>

#include "core/cp950.h"
#include "protocol/base64_codec.h"
#include "protocol/line_grammar.h"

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
    // Once the command's last line is out, the server may have made the change, which later
    // separates kUncertain from kNotSent.
    if (line.kind == SessionLine::Kind::kSent && line.stage == DialogueStage::kCommandDone) {
        dialogue.commandSent = true;
    }
    if (line.kind != SessionLine::Kind::kReceived || !line.code) return;
    dialogue.lastReplyCode = *line.code;
    dialogue.lastReply = shown;
    // Overwritten by every coded reply, so only the latest one decides whether a value was
    // refused.
    dialogue.lastReplyToValue = IsAccountValueStage(line.stage);
    if (line.stage == DialogueStage::kCommandDone) {
        dialogue.commandReplyCode = line.code;
        dialogue.commandReply = shown;
    }
}

namespace {

void Mask(std::string& line, std::string_view secret) {
    if (secret.empty()) return;
    // The search resumes past the inserted mask, so the loop cannot match inside the mask it just
    // wrote and always moves forward.
    for (std::size_t at = line.find(secret); at != std::string::npos;
         at = line.find(secret, at + kMaskedLine.size())) {
        line.replace(at, secret.size(), kMaskedLine);
    }
}

}  // namespace

std::string MaskPassword(std::string line, std::string_view password) {
    Mask(line, password);
    // The reply is kept as shown, its control characters made visible.
    const std::string shown = VisibleControls(password);
    if (shown != password) Mask(line, shown);
    // The wire carries the password as base64 of its CP950 bytes, which hides nothing.
    if (const std::optional<std::string> wire = Utf8ToCp950(password); wire && !wire->empty()) {
        Base64Codec codec;
        codec.Encode(wire->data(), static_cast<std::uint32_t>(wire->size()));
        Mask(line, std::string_view(codec.GetText(), codec.TextLength()));
    }
    return line;
}

RowVerdict JudgeRow(const RowDialogue& dialogue, const std::string& reason,
                    std::string_view password) {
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
        // With no reply to judge, a sent command may have taken effect, so the row is uncertain
        // rather than unsent; in both cases the run stops.
        verdict.outcome = dialogue.commandSent ? RowOutcome::kUncertain : RowOutcome::kNotSent;
        verdict.serverLine = reason;
        verdict.stopsRun = true;
    }
    // Every branch is masked, the caller's reason included.
    verdict.serverLine = MaskPassword(std::move(verdict.serverLine), password);
    return verdict;
}

}  // namespace pelorin
