#pragma once

#include <cstddef>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "accounts/account_file.h"
#include "accounts/bulk_result.h"
#include "accounts/bulk_files.h"
#include "accounts/generated_passwords.h"
#include "accounts/locked_file.h"
#include "accounts/password_policy.h"
#include "accounts/row_check.h"
#include "accounts/row_outcome.h"

namespace pelorin {

// Why a run from an account file cannot start or go on.
enum class BulkFault {
    kNone,
    kAccountFileMissing,
    kAccountFileUnreadable,  // FaultReason() says why
    kAccountFileTooLarge,    // over kMaxAccountFileBytes
    kAccountFileShape,       // FileIssues() lists every line
    kAccountFileEmpty,       // a header and no rows
    kResultFileUnreadable,   // FaultReason()
    kResultFileTooLarge,     // over kMaxResultFileBytes
    kResultFileNotResult,    // no result header: another kind of file
    kResultFileForeign,      // FaultLine(): a record of a row this account file does not have
    kResultFileUnwritable,   // FaultReason()
    kResultFileInUse,        // another run holds it: nothing sent
    kResultFileChanged,      // another run wrote to it since it was read: nothing sent
    kGeneratedFileExists,    // a new run never writes into an existing file
    kGeneratedFileUnusable,  // FaultReason()
    kGeneratedFileInUse,     // another run holds it: nothing sent
    kGeneratedNotPrivate,    // FaultProblem(): anyone but the user may get at it
    kNoRandom,               // FaultReason(): the system's secure source failed
    kNotGenerated,           // FaultLine(): no password could keep the account's name out
    // FaultLine(), FaultAccount(), FaultReason(): the row's generated password could not be
    // written; the row was not sent and the run stops.
    kGeneratedPasswordUnwritten,
};

struct BulkJobSetup {
    BulkChange change = BulkChange::kAdd;
    // UTF-8 paths. No result file: nothing is kept and nothing resumes.
    std::string accountFile;
    std::string resultFile;
    // Where generated passwords go; empty: empty password cells are refused.
    std::string generatedFile;
    PasswordPolicy policy;
    bool skipRefused = false;
};

// What a row comes to in this run.
enum class RowAction {
    kSend,
    kDoneBefore,     // accepted in an earlier run
    kLandedBefore,   // an add cut short whose account the server lists: recorded as done
    kRefusedBefore,  // refused by the server in an earlier run
    kSkipped,        // refused by the checks, and the user chose to skip such rows
};

struct BulkRowTask {
    std::size_t index = 0;  // among the account file's rows
    AccountRow row;
    RowAction action = RowAction::kSend;
    // A new password whose command went out unanswered before: sent again with the same
    // password, since a password set twice is one change.
    bool sentAgain = false;
};

// One run from an account file, in the order the user meets it: the files read, the rows
// checked against one listing of the server, then one row after another, each recorded in
// the result file before its command goes out and after it, so that the same result file
// given again resumes without sending any row twice. The caller runs the commands and the
// listing; nothing here touches the network.
class BulkJob {
public:
    BulkJob(BulkJobSetup setup, RandomSource random);

    // The account file and the result file, when there is one.
    BulkFault ReadFiles();
    const std::vector<AccountFileIssue>& FileIssues() const { return fileIssues; }
    // An empty password cell among the rows: a generated-passwords file is wanted.
    bool HasEmptyPassword() const;

    // Plans every row against the listing of the server, as a resumed run needs it, and checks
    // the rows still to be sent.
    BulkFault Check(const std::function<bool(std::string_view)>& listedOnServer);
    // Every refusal of a row still to be sent, in row order (a row may have more than one).
    const std::vector<RowProblem>& Refusals() const { return refusals; }
    std::size_t RefusedRows() const { return refusedRows; }
    std::size_t RowCount() const { return rows.size(); }
    // Nothing may be sent: a row is refused and skipping was not chosen.
    bool Blocked() const { return refusedRows != 0 && !setup.skipRefused; }

    // Opens the files the run writes, each held by this run alone until the job goes, the
    // result file first, once it is sure to hold what Check() planned from. Not after
    // Blocked().
    BulkFault Start();
    // The next row, in the file's order; false after the last.
    bool Next(BulkRowTask& task);
    // A row not sent: records what the result file needs of it (an add found landed).
    BulkFault Settle(const BulkRowTask& task);
    // The row's password: its cell, or the one generated for it (written to the private file
    // before it is given).
    BulkFault PasswordFor(const BulkRowTask& task, std::string& password);
    // Right before the row's command goes out.
    BulkFault MarkSending(const BulkRowTask& task);
    // What the row's dialogue came to, recorded.
    BulkFault Finish(const BulkRowTask& task, const RowVerdict& verdict);

    const std::string& FaultReason() const { return faultReason; }
    std::size_t FaultLine() const { return faultLine; }
    const std::string& FaultAccount() const { return faultAccount; }
    const FileProblem& FaultProblem() const { return faultProblem; }
    const BulkJobSetup& Setup() const { return setup; }

private:
    BulkFault Fail(BulkFault fault, std::string reason = {}, std::size_t line = 0);
    BulkFault Record(const AccountRow& row, RowOutcome outcome, const std::string& serverLine);
    bool Sends(std::size_t index) const;

    BulkJobSetup setup;
    RandomSource random;
    std::vector<AccountRow> rows;
    std::vector<AccountFileIssue> fileIssues;
    std::string resultBytes;
    ResumePlan plan;
    std::vector<RowProblem> refusals;
    std::vector<bool> refused;  // by row index
    std::size_t refusedRows = 0;
    std::size_t next = 0;
    GeneratedPasswords generated;
    std::unique_ptr<LockedFile> resultFile;
    std::string faultReason;
    std::string faultAccount;
    FileProblem faultProblem;
    std::size_t faultLine = 0;
};

}  // namespace pelorin
