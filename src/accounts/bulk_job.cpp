/*
 * Drives one run that the caller steps through in order. ReadFiles loads the rows and any earlier
 * result bytes. Check plans each row from the result log and the server listing and marks refused
 * rows. Start takes hold of the files the run writes. Then Next hands out rows one by one, while
 * Settle, PasswordFor, MarkSending and Finish append records. Each failure goes through Fail, so
 * the fault fields describe only the fault just returned.
 */
#include "accounts/bulk_job.h"

#include <utility>

#include "accounts/result_hold.h"

namespace pelorin {

BulkJob::BulkJob(BulkJobSetup setup, RandomSource random)
    : setup(std::move(setup)), random(std::move(random)) {}

// Clears faultAccount and faultProblem so no fault carries details of an earlier one; callers that
// need them set them after this returns.
BulkFault BulkJob::Fail(BulkFault fault, std::string reason, std::size_t line) {
    faultReason = std::move(reason);
    faultLine = line;
    faultAccount.clear();
    faultProblem = {};
    return fault;
}

BulkFault BulkJob::ReadFiles() {
    // Cleared first so a repeated call never mixes this read with an earlier one.
    rows.clear();
    fileIssues.clear();
    resultBytes.clear();
    std::string bytes;
    std::string reason;
    switch (ReadWholeFile(setup.accountFile, kMaxAccountFileBytes, bytes, reason)) {
        case FileRead::kRead:
            break;
        case FileRead::kMissing:
            return Fail(BulkFault::kAccountFileMissing);
        case FileRead::kTooLarge:
            return Fail(BulkFault::kAccountFileTooLarge);
        case FileRead::kFailed:
            return Fail(BulkFault::kAccountFileUnreadable, reason);
    }
    AccountFile file = ReadAccountFile(bytes);
    // A file whose shape is in doubt is not sent from, whatever the user says of refused rows.
    if (!file.issues.empty()) {
        fileIssues = std::move(file.issues);
        return Fail(BulkFault::kAccountFileShape);
    }
    if (file.rows.empty()) return Fail(BulkFault::kAccountFileEmpty);
    rows = std::move(file.rows);

    // Without a result file resultBytes stays empty, so Check plans every row as kSend and nothing
    // is recorded.
    if (setup.resultFile.empty()) return BulkFault::kNone;
    if (HeldByAnotherRun(setup.resultFile)) return Fail(BulkFault::kResultFileInUse);
    switch (ReadWholeFile(setup.resultFile, kMaxResultFileBytes, resultBytes, reason)) {
        case FileRead::kRead:
        // A missing result file counts as an empty one: resultBytes stays empty and Start later
        // writes the header.
        case FileRead::kMissing:
            break;
        case FileRead::kTooLarge:
            return Fail(BulkFault::kResultFileTooLarge);
        case FileRead::kFailed:
            return Fail(BulkFault::kResultFileUnreadable, reason);
    }
    return BulkFault::kNone;
}

bool BulkJob::HasEmptyPassword() const {
    for (const AccountRow& row : rows) {
        if (row.password.empty()) return true;
    }
    return false;
}

BulkFault BulkJob::Check(const std::function<bool(std::string_view)>& listedOnServer) {
    ResultLog log;
    // Only non-empty bytes are parsed; an empty log plans every row as kSend.
    if (!resultBytes.empty()) {
        log = ReadResultLog(resultBytes);
        if (log.headerMissing) return Fail(BulkFault::kResultFileNotResult);
    }
    plan = PlanResume(rows, log, setup.change, listedOnServer);
    if (!plan.foreignLines.empty()) {
        return Fail(BulkFault::kResultFileForeign, {}, plan.foreignLines.front());
    }
    RowCheckInput input;
    input.change = setup.change;
    input.listedOnServer = listedOnServer;
    input.policy = setup.policy;
    input.generatesPasswords = !setup.generatedFile.empty();
    refusals.clear();
    // refused is sized to rows so Sends and Next can index it by row; refusedRows counts rows, not
    // problems, so a row with three problems counts once.
    refused.assign(rows.size(), false);
    refusedRows = 0;
    std::size_t index = 0;
    for (RowProblem& problem : CheckRows(rows, input)) {
        // Problems come in row order: find the problem's row from where the last one was.
        while (rows[index].line != problem.line) ++index;
        // A row done before is on the server by now: its own run checked it.
        if (!StillToSend(plan.steps[index])) continue;
        if (!refused[index]) {
            refused[index] = true;
            ++refusedRows;
        }
        refusals.push_back(std::move(problem));
    }
    next = 0;
    return BulkFault::kNone;
}

bool BulkJob::Sends(std::size_t index) const {
    // A row goes out only when the plan still sends it and no check refused it.
    return StillToSend(plan.steps[index]) && !refused[index];
}

BulkFault BulkJob::Start() {
    // The result file first: a second run with it is refused before it touches anything else.
    if (!setup.resultFile.empty()) {
        // Given the bytes read in ReadFiles, so a file another run wrote to since then comes back
        // kChanged and the run stops before sending.
        HeldResultFile held = HoldResultFile(setup.resultFile, resultBytes);
        switch (held.hold) {
            case ResultHold::kHeld:
                resultFile = std::move(held.file);
                break;
            case ResultHold::kInUse:
                return Fail(BulkFault::kResultFileInUse);
            case ResultHold::kChanged:
                return Fail(BulkFault::kResultFileChanged);
            case ResultHold::kUnusable:
                return Fail(BulkFault::kResultFileUnwritable, "open");
        }
    }
    bool generates = false;
    for (std::size_t i = 0; i < rows.size(); ++i) {
        // Only rows with an empty cell that will actually be sent need a generated password. If
        // every such row was done before or skipped, no generated-passwords file is opened.
        generates = generates || (rows[i].password.empty() && Sends(i));
    }
    if (generates) {
        FileProblem problem;
        // Passes whether the result file already held text, which marks a run that already made
        // its generated-passwords file.
        switch (generated.Open(setup.generatedFile, !resultBytes.empty(), problem)) {
            case GeneratedPasswords::Opened::kOpened:
                break;
            case GeneratedPasswords::Opened::kExists:
                return Fail(BulkFault::kGeneratedFileExists);
            case GeneratedPasswords::Opened::kUnusable:
                switch (problem.refusal) {
                    case FileRefusal::kInUse:
                        return Fail(BulkFault::kGeneratedFileInUse);
                    case FileRefusal::kNone:
                    case FileRefusal::kSystem:
                        return Fail(BulkFault::kGeneratedFileUnusable, problem.detail);
                    // Every other refusal kind is a privacy problem; the whole FileProblem is
                    // stored after Fail, which would otherwise clear it.
                    default: {
                        const BulkFault fault = Fail(BulkFault::kGeneratedNotPrivate);
                        faultProblem = std::move(problem);
                        return fault;
                    }
                }
        }
    }
    // The header or the end of a torn record only now, once nothing can refuse the run: a
    // result file with text marks a run that made its generated-passwords file.
    if (resultFile) {
        // Depending on what the file holds, the lead is the header for a new file, the line end
        // (after a closing quote when cut inside quotes) for a torn one, or empty for a whole one.
        const std::string lead = ResultFileLead(resultBytes);
        std::string reason;
        if (!lead.empty() && !resultFile->Append(lead, reason)) {
            return Fail(BulkFault::kResultFileUnwritable, "write");
        }
        // Whatever this run writes counts as text of an earlier run if it starts again.
        resultBytes += lead;
    }
    next = 0;
    return BulkFault::kNone;
}

bool BulkJob::Next(BulkRowTask& task) {
    if (next >= rows.size()) return false;
    task = BulkRowTask{};
    task.index = next;
    task.row = rows[next];
    switch (plan.steps[next]) {
        case ResumeStep::kDoneBefore:
            task.action = RowAction::kDoneBefore;
            break;
        case ResumeStep::kLandedBefore:
            task.action = RowAction::kLandedBefore;
            break;
        case ResumeStep::kRefusedBefore:
            task.action = RowAction::kRefusedBefore;
            break;
        case ResumeStep::kUncertain:
        case ResumeStep::kSend:
            task.action = refused[next] ? RowAction::kSkipped : RowAction::kSend;
            task.sentAgain = plan.steps[next] == ResumeStep::kUncertain;
            break;
    }
    ++next;
    return true;
}

BulkFault BulkJob::Record(const AccountRow& row, RowOutcome outcome,
                          const std::string& serverLine) {
    // With no result file nothing is kept, and recording reports no fault.
    if (!resultFile) return BulkFault::kNone;
    std::string reason;
    if (resultFile->Append(ResultEntryLine({row.line, row.account, outcome, serverLine}), reason)) {
        return BulkFault::kNone;
    }
    return Fail(BulkFault::kResultFileUnwritable, "write");
}

BulkFault BulkJob::Settle(const BulkRowTask& task) {
    // Only a landed add is written, as done, so a later resume reads it as kDoneBefore without
    // asking the server again; other unsent rows need no record.
    if (task.action == RowAction::kLandedBefore) return Record(task.row, RowOutcome::kDone, {});
    return BulkFault::kNone;
}

BulkFault BulkJob::PasswordFor(const BulkRowTask& task, std::string& password) {
    if (!task.row.password.empty()) {
        password = task.row.password;
        return BulkFault::kNone;
    }
    GeneratedPasswords::Taken taken = generated.For(task.row.account, setup.policy, random);
    switch (taken.failure) {
        case GeneratedPasswords::Failure::kNone:
            password = std::move(taken.password);
            return BulkFault::kNone;
        case GeneratedPasswords::Failure::kNoRandom:
            return Fail(BulkFault::kNoRandom, taken.reason, task.row.line);
        case GeneratedPasswords::Failure::kNotGenerated:
            return Fail(BulkFault::kNotGenerated, {}, task.row.line);
        case GeneratedPasswords::Failure::kUnwritable:
            break;
    }
    const BulkFault fault =
        Fail(BulkFault::kGeneratedPasswordUnwritten, taken.reason, task.row.line);
    // Set after Fail, which clears it, so the caller can name the account whose generated password
    // was not written.
    faultAccount = task.row.account;
    return fault;
}

BulkFault BulkJob::MarkSending(const BulkRowTask& task) {
    // The note names the command of this run's change, so a later run with the other change sees
    // this result file as foreign.
    return Record(task.row, RowOutcome::kSending, std::string(SendingNote(setup.change)));
}

BulkFault BulkJob::Finish(const BulkRowTask& task, const RowVerdict& verdict) {
    return Record(task.row, verdict.outcome, verdict.serverLine);
}

}  // namespace pelorin
