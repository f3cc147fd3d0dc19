/*
 * Appends journal entries as CSV lines through a durable file, and reads them back from the
 * current file and its one rotated predecessor. Append opens the file lazily and remembers the
 * byte offset just after the last complete line, then writes each new line at that offset, so a
 * tail torn by a crash is written over. Once past the size limit, the file is renamed aside and a
 * new one begins with the header.
 */
#include "history/admin_journal.h"

#include <system_error>

#include "core/csv_text.h"
#include "history/whole_file.h"

namespace pelorin {
namespace {

const std::vector<std::string> kHeader = {"time", "server", "command", "account", "outcome",
                                          "server_line"};

// Cuts by bytes, not characters: a 1500-byte field keeps its first 1024 bytes.
std::string Cut(const std::string& field) {
    return field.size() > kMaxJournalFieldBytes ? field.substr(0, kMaxJournalFieldBytes) : field;
}

std::filesystem::path OlderFile(const std::filesystem::path& file) {
    std::filesystem::path older = file;
    older += ".1";
    return older;
}

void ReadInto(const std::string& bytes, AdminJournal::Reading& reading, bool newest) {
    CsvText csv = ReadCsv(bytes);
    // An unended last record is dropped. It is flagged as torn only when it is in the current
    // file.
    if (csv.lastRecordUnended || csv.unclosedQuoteLine != 0) {
        if (newest) reading.tornLastLine = true;
        if (csv.lastRecordUnended) csv.records.pop_back();
    }
    for (std::size_t i = 0; i < csv.records.size(); ++i) {
        const std::vector<std::string>& f = csv.records[i].fields;
        // The header is skipped only when it is the first record. Any record without exactly six
        // fields is counted as bad and not read.
        if (i == 0 && f == kHeader) continue;
        if (f.size() != kHeader.size()) {
            ++reading.badLines;
            continue;
        }
        reading.entries.push_back({f[0], f[1], f[2], f[3], f[4], f[5]});
    }
}

}  // namespace

AdminJournal::AdminJournal(std::filesystem::path fileValue, DurableFileOpener opener)
    : file(std::move(fileValue)), open(std::move(opener)) {}

bool AdminJournal::Open() {
    if (out) return true;
    std::error_code ignored;
    std::filesystem::create_directories(file.parent_path(), ignored);
    // Where the last whole line ends: a torn one after it is written over.
    std::string bytes;
    ReadWholeFile(file, bytes);
    const std::size_t lastBreak = bytes.rfind('\n');
    // Example: for the bytes "a\nb" the last break is at 1, so appends start at offset 2 and the
    // stray "b" is truncated away below.
    endOfLastLine = lastBreak == std::string::npos ? 0 : lastBreak + 1;
    out = open(file, lastError);
    if (!out) return false;
    if (out->Size() != endOfLastLine && !out->Truncate(endOfLastLine, lastError)) {
        out.reset();
        return false;
    }
    return true;
}

bool AdminJournal::Append(const JournalEntry& entry) {
    if (!Open()) return false;
    // Rotation is checked before the write, so a file can pass the limit by one line. The rename
    // replaces any existing .1 file.
    if (endOfLastLine >= kMaxJournalBytes) {
        out.reset();
        std::error_code error;
        std::filesystem::rename(file, OlderFile(file), error);
        if (error) {
            lastError = error.message();
            return false;
        }
        if (!Open()) return false;
    }
    std::string line;
    // The header is written only when appends start at offset 0: a new or rotated file, or one
    // that holds no complete line.
    if (endOfLastLine == 0) line = CsvLine({kHeader[0], kHeader[1], kHeader[2], kHeader[3], kHeader[4], kHeader[5]});
    line += CsvLine({Cut(entry.time), Cut(entry.server), Cut(entry.command), Cut(entry.account),
                     Cut(entry.outcome), Cut(entry.serverLine)});
    // On failure endOfLastLine does not move, so the next append writes over whatever part of this
    // line reached the disk.
    if (!out->WriteAt(endOfLastLine, line.data(), line.size(), lastError)) return false;
    endOfLastLine += line.size();
    lastError.clear();
    return true;
}

AdminJournal::Reading AdminJournal::Read() const {
    Reading reading;
    std::string bytes;
    if (ReadWholeFile(OlderFile(file), bytes)) ReadInto(bytes, reading, false);
    if (ReadWholeFile(file, bytes)) ReadInto(bytes, reading, true);
    return reading;
}

}  // namespace pelorin
