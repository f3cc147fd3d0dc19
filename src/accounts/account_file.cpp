/*
 * Turns the raw bytes of an account file into rows and issues. It checks the size and UTF-8
 * validity of the whole text first, then splits the records with ReadCsv and checks the header.
 * Each later record becomes either a row or an issue. Any failure up to the header returns a
 * single issue and no rows.
 */
#include "accounts/account_file.h"

#include <cctype>

#include "core/csv_text.h"
#include "core/utf8.h"

namespace pelorin {
namespace {

// Takes the field by value so it can trim spaces at both ends in place. For example, " Account "
// matches "account". `name` must already be in lower case, since only the field is folded.
bool IsHeaderName(std::string field, std::string_view name) {
    while (!field.empty() && field.back() == ' ') field.pop_back();
    std::size_t start = 0;
    while (start < field.size() && field[start] == ' ') ++start;
    field.erase(0, start);
    if (field.size() != name.size()) return false;
    for (std::size_t i = 0; i < field.size(); ++i) {
        if (std::tolower(static_cast<unsigned char>(field[i])) != name[i]) return false;
    }
    return true;
}

}  // namespace

AccountFile ReadAccountFile(std::string_view bytes) {
    AccountFile file;
    if (bytes.size() > kMaxAccountFileBytes) {
        file.issues.push_back({0, AccountFileProblem::kTooLarge});
        return file;
    }
    // Zero means every line is valid; any other value is the line number to report.
    if (const std::size_t bad = FirstInvalidUtf8Line(bytes); bad != 0) {
        file.issues.push_back({bad, AccountFileProblem::kNotUtf8});
        return file;
    }
    const CsvText csv = ReadCsv(bytes);
    if (csv.records.empty() || csv.records[0].fields.size() != 2 ||
        !IsHeaderName(csv.records[0].fields[0], "account") ||
        !IsHeaderName(csv.records[0].fields[1], "password")) {
        file.issues.push_back(
            {csv.records.empty() ? 1 : csv.records[0].line, AccountFileProblem::kBadHeader});
        return file;
    }
    for (std::size_t i = 1; i < csv.records.size(); ++i) {
        const CsvRecord& record = csv.records[i];
        // Rows and issues together count against the cap. With a cap of 100000, the record after
        // 100000 data records empties the result and leaves only this issue.
        if (file.rows.size() + file.issues.size() >= kMaxAccountFileRows) {
            file.rows.clear();
            file.issues = {{record.line, AccountFileProblem::kTooManyRows}};
            return file;
        }
        // A bad record is noted, and reading goes on, so one reading reports every bad line.
        if (record.fields.size() != 2) {
            file.issues.push_back({record.line, AccountFileProblem::kWrongFieldCount});
        } else if (record.fields[0].size() > kMaxAccountFieldBytes ||
                   record.fields[1].size() > kMaxAccountFieldBytes) {
            file.issues.push_back({record.line, AccountFileProblem::kFieldTooLong});
        } else {
            file.rows.push_back({record.line, record.fields[0], record.fields[1]});
        }
    }
    // Appended after all record issues, at the line where the quote opened.
    if (csv.unclosedQuoteLine != 0) {
        file.issues.push_back({csv.unclosedQuoteLine, AccountFileProblem::kUnclosedQuote});
    }
    return file;
}

}  // namespace pelorin
