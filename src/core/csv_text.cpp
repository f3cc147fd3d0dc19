/*
 * Reads and writes comma-separated text with double-quoted fields. ReadCsv walks the text once,
 * gathering fields into records and noting each record's starting line, an unclosed quote, or a
 * last line without a newline. EndsInsideQuotes repeats only the quote tracking. CsvField and
 * CsvLine write the reverse form, quoting only what needs it. A leading UTF-8 byte order mark is
 * skipped on reading.
 */
#include "core/csv_text.h"

namespace pelorin {
namespace {

constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";

}  // namespace

CsvText ReadCsv(std::string_view text) {
    if (text.substr(0, kByteOrderMark.size()) == kByteOrderMark) {
        text.remove_prefix(kByteOrderMark.size());
    }
    CsvText csv;
    CsvRecord record;
    std::string field;
    // Counts every newline, including those inside quoted fields, so a record's line is the line
    // where it begins.
    std::size_t line = 1;
    bool inQuotes = false;
    bool recordOpen = false;  // something of the current record has been read
    record.line = 1;

    // Closes the pending field as the record's last, so a,b gives the two fields a and b.
    const auto endRecord = [&] {
        record.fields.push_back(std::move(field));
        field.clear();
        // A line with nothing on it is no record.
        if (!(record.fields.size() == 1 && record.fields[0].empty())) {
            csv.records.push_back(std::move(record));
        }
        record = CsvRecord{};
        recordOpen = false;
    };

    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        // A record's first character fixes its line; a blank line opens a record too, which
        // endRecord then drops.
        if (!recordOpen) {
            record.line = line;
            recordOpen = true;
        }
        if (inQuotes) {
            if (c == '"') {
                // A doubled quote inside quotes is one literal quote: "a""b" reads as a"b.
                if (i + 1 < text.size() && text[i + 1] == '"') {
                    field += '"';
                    ++i;
                } else {
                    inQuotes = false;
                }
            } else {
                if (c == '\n') ++line;
                field += c;
            }
            continue;
        }
        // A quote opens quoting only at a field's start; ab"c keeps the quote as an ordinary
        // character. Text after a closing quote joins the same field, so "ab"c reads as abc.
        if (c == '"' && field.empty()) {
            inQuotes = true;
        } else if (c == ',') {
            record.fields.push_back(std::move(field));
            field.clear();
        } else if (c == '\n') {
            // Only a carriage return just before the newline, outside quotes, is dropped; one
            // inside a quoted field stays in the value.
            if (!field.empty() && field.back() == '\r') field.pop_back();
            endRecord();
            ++line;
        } else {
            field += c;
        }
    }
    // With a quote still open, the partial record is not added and only its starting line is
    // reported; otherwise text after the last newline still counts as a record.
    if (inQuotes) {
        csv.unclosedQuoteLine = record.line;
    } else if (recordOpen) {
        csv.lastRecordUnended = true;
        endRecord();
    }
    return csv;
}

// Uses ReadCsv's quoting rules without building fields: a quote opens only at a field's start, and
// a doubled quote keeps the text quoted.
bool EndsInsideQuotes(std::string_view text) {
    if (text.substr(0, kByteOrderMark.size()) == kByteOrderMark) {
        text.remove_prefix(kByteOrderMark.size());
    }
    bool inQuotes = false;
    bool fieldEmpty = true;  // a quote opens a field only as its first character
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (inQuotes) {
            if (c == '"' && i + 1 < text.size() && text[i + 1] == '"') {
                ++i;
            } else if (c == '"') {
                inQuotes = false;
                continue;
            }
            fieldEmpty = false;
        } else if (c == '"' && fieldEmpty) {
            inQuotes = true;
        } else {
            // Only a comma or a newline lets the next quote be a field's first character.
            fieldEmpty = c == ',' || c == '\n';
        }
    }
    return inQuotes;
}

// Quotes a value holding a separator, a quote or a line break, or one with a leading or trailing
// space; for example, say "hi" becomes "say ""hi""".
std::string CsvField(std::string_view value) {
    const bool quoted = value.find_first_of(",\"\r\n") != std::string_view::npos ||
                        (!value.empty() && (value.front() == ' ' || value.back() == ' '));
    if (!quoted) return std::string(value);
    std::string field = "\"";
    for (char c : value) {
        if (c == '"') field += '"';
        field += c;
    }
    field += '"';
    return field;
}

std::string CsvLine(const std::vector<std::string_view>& fields) {
    std::string line;
    for (std::size_t i = 0; i < fields.size(); ++i) {
        if (i > 0) line += ',';
        line += CsvField(fields[i]);
    }
    // Every line ends with CRLF, the last one included; ReadCsv drops the CR again when it reads
    // the line back.
    line += "\r\n";
    return line;
}

}  // namespace pelorin
