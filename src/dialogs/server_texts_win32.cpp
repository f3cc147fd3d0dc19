/*
 * Turns refusals of server-list entries and of imported files into user-facing text from the
 * string table. Two tables map each problem to its string id. ResourceText loads a text and fills
 * its numbered marks. The other functions pick the id and the values to fill, taking bounds from
 * the constants that define them. Each layer builds on the one below it: the import message lists
 * file issues, and a file issue that breaks an entry rule reuses the entry's problem text.
 */
#include "dialogs/server_texts_win32.h"

#include "resource_ids.h"
#include "win/module.h"
#include "win/text.h"

namespace pelorin::dialogs {
namespace {

struct ProblemText {
    ServerProblem problem;
    unsigned id;
};

// Lookups scan the whole table, so order does not matter; a problem missing from it gives an empty
// string from ServerProblemText.
constexpr ProblemText kProblemTexts[] = {
    {ServerProblem::kEmptyName, IDS_SERVER_EMPTY_NAME},
    {ServerProblem::kNameTooLong, IDS_SERVER_NAME_TOO_LONG},
    {ServerProblem::kNameHasControl, IDS_SERVER_NAME_HAS_CONTROL},
    {ServerProblem::kDuplicateName, IDS_SERVER_DUPLICATE_NAME},
    {ServerProblem::kEmptyAddress, IDS_SERVER_EMPTY_ADDRESS},
    {ServerProblem::kAddressTooLong, IDS_SERVER_ADDRESS_TOO_LONG},
    {ServerProblem::kAddressHasBlank, IDS_SERVER_ADDRESS_HAS_BLANK},
    {ServerProblem::kBadPort, IDS_SERVER_BAD_PORT},
    {ServerProblem::kTooMany, IDS_SERVER_TOO_MANY},
};

struct FileProblemText {
    ServerFileProblem problem;
    unsigned id;
};

// kTooLarge and kRule are not listed because ServerFileIssueText handles both before it uses this
// table; any other missing problem leaves the reason empty after the line number.
constexpr FileProblemText kFileProblemTexts[] = {
    {ServerFileProblem::kNotUtf8, IDS_SERVER_FILE_NOT_UTF8},
    {ServerFileProblem::kBadHeader, IDS_SERVER_FILE_BAD_HEADER},
    {ServerFileProblem::kWrongFieldCount, IDS_SERVER_FILE_WRONG_FIELD_COUNT},
    {ServerFileProblem::kBadPort, IDS_SERVER_FILE_BAD_PORT},
    {ServerFileProblem::kBadInterval, IDS_SERVER_FILE_BAD_INTERVAL},
    {ServerFileProblem::kBadMonitoring, IDS_SERVER_FILE_BAD_MONITORING},
    {ServerFileProblem::kUnclosedQuote, IDS_SERVER_FILE_UNCLOSED_QUOTE},
};

}  // namespace

std::string ResourceText(unsigned id, const std::vector<std::string>& values) {
    std::string text = win::Narrow(win::LoadResourceText(id));
    // Each value replaces only the first occurrence of its mark, and a value whose mark is absent
    // is dropped; for example, "%1 of %2" with {"3", "7"} gives "3 of 7".
    for (std::size_t i = 0; i < values.size(); ++i) {
        const std::string mark = "%" + std::to_string(i + 1);
        const std::size_t at = text.find(mark);
        if (at != std::string::npos) text.replace(at, mark.size(), values[i]);
    }
    return text;
}

std::string ServerProblemText(ServerProblem problem) {
    for (const ProblemText& entry : kProblemTexts) {
        if (entry.problem != problem) continue;
        // The bounds are named by their values, from the constants that set them.
        switch (problem) {
            case ServerProblem::kNameTooLong:
                return ResourceText(entry.id, {std::to_string(kMaxServerNameBytes)});
            case ServerProblem::kAddressTooLong:
                return ResourceText(entry.id, {std::to_string(kMaxServerAddressBytes)});
            case ServerProblem::kTooMany:
                return ResourceText(entry.id, {std::to_string(kMaxServers)});
            // The remaining problems' texts take no values.
            default:
                return ResourceText(entry.id);
        }
    }
    // Reached only for a problem with no table entry.
    return {};
}

std::string ServerFileIssueText(const ServerFileIssue& issue) {
    // Handled first, because a file refused for its size has no line to name.
    if (issue.problem == ServerFileProblem::kTooLarge) {
        return ResourceText(IDS_SERVER_FILE_TOO_LARGE, {std::to_string(kMaxServerListFileBytes)});
    }
    std::string reason;
    if (issue.problem == ServerFileProblem::kRule) {
        reason = ServerProblemText(issue.rule);
    } else {
        // There is no break, so the last matching entry wins; with one entry per problem, that is
        // the only match.
        for (const FileProblemText& entry : kFileProblemTexts) {
            if (entry.problem == issue.problem) reason = ResourceText(entry.id);
        }
    }
    return ResourceText(IDS_SERVER_FILE_LINE, {std::to_string(issue.line), reason});
}

std::string ImportRefusalText(const std::vector<ServerFileIssue>& issues) {
    std::string text = ResourceText(IDS_SERVER_IMPORT_REFUSED);
    // At most kMaxListedFileIssues issues are listed. If there are 25 issues and the bound is 20,
    // issues 0 to 19 are listed, and the line below fills in "5".
    for (std::size_t i = 0; i < issues.size() && i < kMaxListedFileIssues; ++i) {
        text += "\n" + ServerFileIssueText(issues[i]);
    }
    if (issues.size() > kMaxListedFileIssues) {
        text += "\n" + ResourceText(IDS_SERVER_IMPORT_MORE,
                                    {std::to_string(issues.size() - kMaxListedFileIssues)});
    }
    return text;
}

}  // namespace pelorin::dialogs
