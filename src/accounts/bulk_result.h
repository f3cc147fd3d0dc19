#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "accounts/account_file.h"
#include "accounts/row_check.h"

namespace pelorin {

// The result file of a run from an account file: comma-separated, the header
// "row,account,outcome,server_line", one record per event, each appended and flushed as it
// happens. "sending" is written before a row's command goes out, with the command in place of
// the server's line (SendingNote), and its outcome after it, so
// a run cut short by the user, a lost connection or a crash resumes from the file without
// sending any row twice. Never a password.

// The server's line as a result file keeps it: a reply line may be 4096 bytes and more once
// its controls are made visible, and a result file must stay small enough to be read back
// whole by the run that resumes it. A refusal says why in far fewer bytes. A longer line is
// cut at a character, with kResultCutMark at the end, inside this many bytes.
inline constexpr std::size_t kMaxResultServerLineBytes = 512;
inline constexpr std::string_view kResultCutMark = "…";

// The largest record: the row's line number (a line of the largest account file: 8 digits),
// the account and the server's line with every byte a doubled quote and the field in quotes,
// the longest outcome name ("uncertain"), three commas and CR LF. A "sending" record has no
// server line.
inline constexpr std::size_t kMaxResultRowDigits = 8;
static_assert(kMaxAccountFileBytes + 1 < 100000000, "a row's line number needs more digits");
inline constexpr std::size_t kMaxResultRecordBytes = kMaxResultRowDigits +
                                                     (2 * kMaxAccountFieldBytes + 2) + 9 +
                                                     (2 * kMaxResultServerLineBytes + 2) + 3 + 2;
inline constexpr std::size_t kMaxResultSendingRecordBytes =
    kMaxResultRecordBytes - (2 * kMaxResultServerLineBytes + 2);
// A run writes two records a row it sends ("sending", then the outcome); a row done or refused
// is not sent again, and a run that stops on a row ("not-sent", "uncertain") leaves that row
// two more records in the next run. The bound holds a whole run of the most rows an account
// file may have (about 210 MB) and 10,000 runs stopped short besides.
inline constexpr std::size_t kMaxResultFileBytes = 256 * 1024 * 1024;
static_assert(kMaxResultFileBytes >= (kMaxAccountFileRows + 10000) *
                                         (kMaxResultSendingRecordBytes + kMaxResultRecordBytes),
              "a result file of a whole run must be readable to resume it");

enum class RowOutcome {
    kSending,    // the command is about to go out
    kDone,       // the server accepted it
    kRefused,    // the server refused it: server_line says how
    kNotSent,    // the connection failed before the command went out
    kUncertain,  // the connection was lost after the command went out, before the reply
};

std::string_view OutcomeName(RowOutcome outcome);

// What a "sending" record holds for the server's line: the command that goes out. The rows of
// an import and of new passwords from one account file have the same lines and accounts, and
// only this tells their result files apart.
std::string_view SendingNote(BulkChange change);

struct ResultEntry {
    std::size_t line = 0;  // the row's line in the account file
    std::string account;
    RowOutcome outcome = RowOutcome::kSending;
    std::string serverLine;
};

std::string ResultHeaderLine();
std::string ResultEntryLine(const ResultEntry& entry);

struct ResultLog {
    std::vector<ResultEntry> entries;
    bool headerMissing = false;       // not a result file: nothing read
    bool tornLastRecord = false;      // the last record was cut short while written: skipped
    std::vector<std::size_t> badLines;  // lines of the result file that could not be read
};

ResultLog ReadResultLog(std::string_view bytes);

// The server's line as a record holds it: cut to kMaxResultServerLineBytes (above).
std::string ResultServerLine(std::string_view line);

// What goes into a result file holding `existing` before the run's first record: the header
// for a new or empty file, and a line end after a record torn by a kill, so that the next
// record starts on a line of its own. A record torn inside a quoted field first gets its
// closing quote: left open, it would take every later record into that field.
std::string ResultFileLead(std::string_view existing);

// What a resumed run does with each row of the account file.
enum class ResumeStep {
    kSend,            // never sent, or the connection failed before it was
    kDoneBefore,      // accepted in an earlier run
    kRefusedBefore,   // refused in an earlier run: not sent again
    kLandedBefore,    // an add cut short whose account the server now lists
    kUncertain,       // cut short after it went out and cannot be told: left to the user
};

// A row in this step still goes to the server (an uncertain new password is sent again).
bool StillToSend(ResumeStep step);

struct ResumePlan {
    std::vector<ResumeStep> steps;  // one for each row, in the account file's order
    // Result records naming a row the account file does not have, or another account on it, or
    // sent with the other change: the result file belongs to another run, and nothing should
    // be resumed.
    std::vector<std::size_t> foreignLines;
};

// listedOnServer: the names of one list command made before resuming.
ResumePlan PlanResume(const std::vector<AccountRow>& rows, const ResultLog& log,
                      BulkChange change,
                      const std::function<bool(std::string_view)>& listedOnServer);

}  // namespace pelorin
