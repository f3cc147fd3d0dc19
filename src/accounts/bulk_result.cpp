/*
 * Writes a run's result file and reads it back into a plan for each row. ResultEntryLine and
 * ResultFileLead build the CSV text a run appends. ReadResultLog parses a whole file into entries,
 * dropping an unended last record and listing unreadable lines. PlanResume matches entries to
 * account rows by line number and account, and consults the server listing only for rows whose
 * last record was sending or uncertain.
 */
#include "accounts/bulk_result.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <unordered_map>
#include <utility>

#include "accounts/bulk_files.h"
#include "core/csv_text.h"
#include "core/utf8.h"
#include "protocol/admin_vocabulary.h"

namespace pelorin {
namespace {

// One table serves both directions, so OutcomeName and ParseOutcome agree on every spelling.
constexpr std::array<std::pair<RowOutcome, std::string_view>, 5> kOutcomeNames = {{
    {RowOutcome::kSending, "sending"},
    {RowOutcome::kDone, "done"},
    {RowOutcome::kRefused, "refused"},
    {RowOutcome::kNotSent, "not-sent"},
    {RowOutcome::kUncertain, "uncertain"},
}};

bool ParseOutcome(std::string_view name, RowOutcome& outcome) {
    for (const auto& [value, text] : kOutcomeNames) {
        if (text == name) {
            outcome = value;
            return true;
        }
    }
    return false;
}

bool ParseLine(std::string_view text, std::size_t& line) {
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), line);
    // The whole field must be digits and above zero: "12x", "" and "0" are all refused.
    return error == std::errc() && end == text.data() + text.size() && line > 0;
}

}  // namespace

std::string_view OutcomeName(RowOutcome outcome) {
    for (const auto& [value, text] : kOutcomeNames) {
        if (value == outcome) return text;
    }
    return {};
}

std::string_view SendingNote(BulkChange change) {
    return change == BulkChange::kAdd ? kAddAccountKeyword : kEditAccountKeyword;
}

std::string ResultHeaderLine() {
    return CsvLine({"row", "account", "outcome", "server_line"});
}

std::string ResultServerLine(std::string_view line) {
    if (line.size() <= kMaxResultServerLineBytes) return std::string(line);
    // Room left for text before the mark, so the cut line including the mark stays within
    // kMaxResultServerLineBytes.
    const std::size_t room = kMaxResultServerLineBytes - kResultCutMark.size();
    std::size_t end = 0;
    while (end < line.size()) {
        // A byte that is not valid UTF-8 counts as a character of its own.
        const std::size_t length = std::max<std::size_t>(Utf8SequenceLength(line.substr(end)), 1);
        // A character that would cross room is dropped whole, so a cut never splits a UTF-8
        // sequence.
        if (end + length > room) break;
        end += length;
    }
    std::string cut(line.substr(0, end));
    cut += kResultCutMark;
    return cut;
}

std::string ResultEntryLine(const ResultEntry& entry) {
    const std::string line = std::to_string(entry.line);
    const std::string serverLine = ResultServerLine(entry.serverLine);
    return CsvLine({line, entry.account, OutcomeName(entry.outcome), serverLine});
}

ResultLog ReadResultLog(std::string_view bytes) {
    ResultLog log;
    CsvText csv = ReadCsv(bytes);
    if (csv.records.empty() ||
        csv.records[0].fields != std::vector<std::string>{"row", "account", "outcome", "server_line"}) {
        log.headerMissing = true;
        return log;
    }
    // The flag is set for either sign of a torn record, but only an unended last record is dropped
    // from the records read.
    if (csv.lastRecordUnended || csv.unclosedQuoteLine != 0) {
        log.tornLastRecord = true;
        if (csv.lastRecordUnended) csv.records.pop_back();
    }
    for (std::size_t i = 1; i < csv.records.size(); ++i) {
        CsvRecord& record = csv.records[i];
        ResultEntry entry;
        // A malformed record is listed by its file line and skipped rather than ending the read;
        // the account is matched later, in PlanResume.
        if (record.fields.size() != 4 || !ParseLine(record.fields[0], entry.line) ||
            !ParseOutcome(record.fields[2], entry.outcome)) {
            log.badLines.push_back(record.line);
            continue;
        }
        entry.account = std::move(record.fields[1]);
        entry.serverLine = std::move(record.fields[3]);
        log.entries.push_back(std::move(entry));
    }
    return log;
}

std::string ResultFileLead(std::string_view existing) {
    std::string lead = TornRecordEnd(existing);
    // The header goes only into an empty file; a torn file needs just the end of its record.
    if (existing.empty()) lead += ResultHeaderLine();
    return lead;
}

bool StillToSend(ResumeStep step) {
    return step == ResumeStep::kSend || step == ResumeStep::kUncertain;
}

ResumePlan PlanResume(const std::vector<AccountRow>& rows, const ResultLog& log,
                      BulkChange change,
                      const std::function<bool(std::string_view)>& listedOnServer) {
    ResumePlan plan;
    std::unordered_map<std::size_t, std::size_t> rowAtLine;
    for (std::size_t i = 0; i < rows.size(); ++i) rowAtLine.emplace(rows[i].line, i);

    // The last record of a row is what happened to it.
    std::unordered_map<std::size_t, RowOutcome> lastOutcome;
    for (const ResultEntry& entry : log.entries) {
        const auto row = rowAtLine.find(entry.line);
        // A "sending" record of an earlier version has no note, and one torn by a kill and
        // ended by the next run may hold the start of it.
        const bool otherChange = entry.outcome == RowOutcome::kSending &&
                                 !SendingNote(change).starts_with(entry.serverLine);
        if (row == rowAtLine.end() || rows[row->second].account != entry.account || otherChange) {
            plan.foreignLines.push_back(entry.line);
            continue;
        }
        // Later entries overwrite earlier ones, so a row with sending then done plans as
        // kDoneBefore.
        lastOutcome[entry.line] = entry.outcome;
    }

    plan.steps.reserve(rows.size());
    for (const AccountRow& row : rows) {
        const auto last = lastOutcome.find(row.line);
        ResumeStep step = ResumeStep::kSend;
        if (last != lastOutcome.end()) {
            switch (last->second) {
                case RowOutcome::kDone: step = ResumeStep::kDoneBefore; break;
                case RowOutcome::kRefused: step = ResumeStep::kRefusedBefore; break;
                // not-sent means the command never went out, so the row is simply sent again.
                case RowOutcome::kNotSent: step = ResumeStep::kSend; break;
                case RowOutcome::kSending:
                case RowOutcome::kUncertain:
                    // An add shows in the list once it has landed; one that has not can go
                    // out now without being a second add. A new password leaves no such trace.
                    if (change == BulkChange::kAdd && listedOnServer) {
                        step = listedOnServer(row.account) ? ResumeStep::kLandedBefore
                                                           : ResumeStep::kSend;
                    } else {
                        step = ResumeStep::kUncertain;
                    }
                    break;
            }
        }
        plan.steps.push_back(step);
    }
    return plan;
}

}  // namespace pelorin
