#include "protocol/listed_accounts.h"

#include "protocol/admin_vocabulary.h"
#include "protocol/line_grammar.h"

namespace pelorin {

bool IsContinuationLine(std::string_view line) {
    return line.size() > 3 && line[3] == '-';
}

std::optional<std::string> ListedAccount(const SessionLine& line) {
    if (line.kind != SessionLine::Kind::kReceived || line.stage != DialogueStage::kCommandDone) {
        return std::nullopt;
    }
    std::string kept = PaneText(line);
    const std::string shown = DisplayForm(kept, CrShown::kEscaped);
    if (!IsContinuationLine(shown)) return std::nullopt;
    // Kept in the received form, which is shown only on output; a line whose first four bytes
    // change when shown keeps its shown rest, which shows as itself.
    if (kept.compare(0, 4, shown, 0, 4) == 0) return kept.substr(4);
    return DoublePercent(shown.substr(4));
}

std::string ListedAccountName(std::string_view kept) {
    return DisplayForm(kept, CrShown::kEscaped);
}

}  // namespace pelorin
