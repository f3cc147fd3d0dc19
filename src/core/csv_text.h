#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace pelorin {

// Comma-separated text as spreadsheets write it: fields in double quotes may hold commas,
// quotes (doubled) and line breaks; records end at LF or CR LF.
struct CsvRecord {
    std::size_t line = 0;  // the line the record starts on, from 1
    std::vector<std::string> fields;
};

struct CsvText {
    std::vector<CsvRecord> records;  // empty lines left out
    // A quoted field still open at the end of the text; 0 when none. The records before it
    // are kept.
    std::size_t unclosedQuoteLine = 0;
    // The text ended inside a record without its line break: a file cut short while written.
    bool lastRecordUnended = false;
};

// Reads the whole text; a byte order mark at the start is skipped.
CsvText ReadCsv(std::string_view text);

// Whether the text ends inside a quoted field, by ReadCsv's rules, without keeping the
// records.
bool EndsInsideQuotes(std::string_view text);

// One field as written: quoted when it holds a comma, a quote, a line break or leading or
// trailing blanks.
std::string CsvField(std::string_view value);
// Fields joined with commas, with CR LF at the end.
std::string CsvLine(const std::vector<std::string_view>& fields);

}  // namespace pelorin
