/*
 * Adds accounts (keyword AUSR) or sets new passwords for every row of an account file, over
 * dialogues with the server. RunBulk builds a BulkRun, whose RunSteps goes in a fixed order. It
 * reads and validates the account file, reads an earlier result log, lists the server's accounts
 * with a QUSR dialogue, plans the resume and checks every row. Then it holds the result file,
 * opens the generated-password file, writes the result file's lead and sends the rows one by one,
 * paced by the rate. Each step returns an exit code to stop or nullopt to go on, so nothing is
 * written before every refusal has had its chance.
 */
#include "bulk_run.h"

#include <map>
#include <optional>
#include <set>
#include <unordered_set>

#include "accounts/account_file.h"
#include "accounts/bulk_result.h"
#include "accounts/generated_passwords.h"
#include "accounts/password_policy.h"
#include "accounts/row_check.h"
#include "accounts/row_outcome.h"
#include "admin_program.h"
#include "accounts/bulk_files.h"
#include "accounts/bulk_pacing.h"
#include "accounts/locked_file.h"
#include "accounts/result_hold.h"
#include "core/csv_text.h"
#include "core/secure_random.h"
#include "failure_reason.h"
#include "json_text.h"
#include "line_printer.h"
#include "probe_verdict.h"
#include "protocol/line_grammar.h"
#include "protocol/session_limits.h"

namespace pelorin::admin {

namespace {

// Prefixed to each error line on standard error when the output is not JSON.
constexpr std::string_view kProgramName = "pelorin-admin";

// The pane keeps "%" doubled; the names themselves hold one.
std::string SinglePercent(std::string_view kept) {
    std::string name;
    for (std::size_t i = 0; i < kept.size(); ++i) {
        name += kept[i];
        // Each "%%" becomes one "%" and a lone "%" is kept. For example, "a%%b%c" gives "a%b%c",
        // and "%%%" gives "%%" because the last "%" has no partner.
        if (kept[i] == '%' && i + 1 < kept.size() && kept[i + 1] == '%') ++i;
    }
    return name;
}

// Maps the file problems that carry only a line number to their text; kTooManyRows leaves the
// switch, so every value returns a text.
Text FileProblemText(AccountFileProblem problem) {
    switch (problem) {
        case AccountFileProblem::kTooLarge:
            return Text::kAccountFileTooLarge;
        case AccountFileProblem::kNotUtf8:
            return Text::kFileNotUtf8;
        case AccountFileProblem::kBadHeader:
            return Text::kFileBadHeader;
        case AccountFileProblem::kUnclosedQuote:
            return Text::kFileUnclosedQuote;
        case AccountFileProblem::kWrongFieldCount:
            return Text::kFileWrongFieldCount;
        case AccountFileProblem::kFieldTooLong:
            return Text::kFileFieldTooLong;
        case AccountFileProblem::kTooManyRows:
            break;
    }
    return Text::kFileTooManyRows;
}

class BulkRun {
public:
    // Any keyword other than AUSR is treated as a password change. The printer is always built in
    // JSON style and is used only on the --json paths.
    explicit BulkRun(const BulkSetup& setup)
        : setup(setup),
          options(setup.options.bulk),
          texts(setup.texts),
          change(setup.request.keyword == "AUSR" ? BulkChange::kAdd : BulkChange::kNewPassword),
          printer(JsonStyle(), setup.out, setup.err) {}

    // With --json every row, error and the run's end are objects on standard output, as one
    // stream for a JSON reader; a refusal told by setup.refuse is its own closing object.
    int Run() {
        const int exitCode = RunSteps();
        // The closing object is skipped after a refusal because setup.refuse already printed one.
        if (setup.options.json && !refused) {
            ResultFields fields;
            // Example: a run of three rows with two "added" and one "skipped" ends with
            // "rows":3,"added":2,"skipped":1. The outcome keys come in sorted order because
            // outcomeCounts is a std::map.
            fields.json = "\"command\":" + JsonString(setup.options.command->name) +
                          ",\"exit\":" + std::to_string(exitCode) +
                          ",\"rows\":" + std::to_string(rows.size());
            for (const auto& [outcome, count] : outcomeCounts) {
                fields.json += "," + JsonString(outcome) + ":" + std::to_string(count);
            }
            // lastError is empty when nothing failed.
            printer.PrintResult(lastError, fields);
        }
        return exitCode;
    }

private:
    static PrintStyle JsonStyle() {
        PrintStyle style;
        style.json = true;
        return style;
    }

    // Marks the run refused so that Run prints no second closing object. The exit code is whatever
    // setup.refuse returns.
    int Refuse(const std::string& message) {
        refused = true;
        return setup.refuse(message);
    }

    int RunSteps() {
        if (std::optional<int> exit = ReadRows()) return *exit;
        if (std::optional<int> exit = ReadResults()) return *exit;
        if (std::optional<int> exit = ListAccounts()) return *exit;
        // Compares names in the single-percent form that ListAccounts stored.
        auto listed = [this](std::string_view name) {
            return listedNames.count(std::string(name)) != 0;
        };
        // The plan gives each row a step, with steps indexed like rows. A line of the result file
        // that does not fit this run refuses it, and the message names the first such line.
        plan = PlanResume(rows, results, change, listed);
        if (!plan.foreignLines.empty()) {
            return Refuse(
                texts(Text::kResultFileForeign,
                      {options.resultFile, std::to_string(plan.foreignLines.front())}));
        }
        // The checks run after the plan so that rows finished by an earlier run are not refused
        // again.
        if (std::optional<int> exit = CheckAll(listed)) return *exit;
        // The result file first: a second run with it is refused before it touches anything
        // else. Its header or the end of a torn record only once nothing can refuse the run.
        if (std::optional<int> exit = TakeResultFile()) return *exit;
        if (std::optional<int> exit = OpenGeneratedFile()) return *exit;
        if (std::optional<int> exit = BeginResultFile()) return *exit;
        return SendRows();
    }

    // Keeps the text for the closing JSON object; in JSON it is an error line, otherwise a
    // prefixed line on standard error.
    void Error(const std::string& text) {
        lastError = text;
        if (setup.options.json) {
            printer.PrintLine(LineKind::Error, Entry::kError, text);
        } else {
            setup.err(std::string(kProgramName) + ": " + text + "\n");
        }
    }
    // A row the checks refused: in JSON a row object of its own, so that a reader sees which.
    void RowRefused(const AccountRow& row, const std::string& text) {
        if (setup.options.json) {
            // In JSON the refused row also becomes the last error of the closing object.
            lastError = RowText(row, text);
            PrintRowObject(row, "refused-by-check", text);
        } else {
            Error(RowText(row, text));
        }
    }
    void PrintRowObject(const AccountRow& row, std::string_view outcome, const std::string& text) {
        printer.PrintRow(row.line, VisibleControls(row.account), outcome, text);
    }
    std::string RowText(const AccountRow& row, const std::string& text) const {
        return texts(Text::kRowLine,
                     {std::to_string(row.line), VisibleControls(row.account), text});
    }

    std::optional<int> ReadRows() {
        std::string bytes;
        std::string reason;
        const std::string& path = setup.options.argument;
        // The read is capped at kMaxAccountFileBytes. A missing file is refused with "not found",
        // and other failures are refused with the system's reason.
        switch (ReadWholeFile(path, kMaxAccountFileBytes, bytes, reason)) {
            case FileRead::kRead:
                break;
            case FileRead::kMissing:
                return Refuse(texts(Text::kAccountFileUnreadable, {path, "not found"}));
            case FileRead::kTooLarge:
                return Refuse(texts(Text::kAccountFileTooLarge,
                                          {path, std::to_string(kMaxAccountFileBytes)}));
            case FileRead::kFailed:
                return Refuse(texts(Text::kAccountFileUnreadable, {path, reason}));
        }
        AccountFile file = ReadAccountFile(bytes);
        // A file whose shape is in doubt is not sent from, whatever --skip-refused says.
        for (const AccountFileIssue& issue : file.issues) {
            const std::string line = std::to_string(issue.line);
            // Three problems quote their limit (line and field size, line and row count, path and
            // byte cap); the rest quote only the line through FileProblemText.
            switch (issue.problem) {
                case AccountFileProblem::kFieldTooLong:
                    Error(texts(Text::kFileFieldTooLong,
                                {line, std::to_string(kMaxAccountFieldBytes)}));
                    break;
                case AccountFileProblem::kTooManyRows:
                    Error(
                        texts(Text::kFileTooManyRows, {line, std::to_string(kMaxAccountFileRows)}));
                    break;
                case AccountFileProblem::kTooLarge:
                    Error(texts(Text::kAccountFileTooLarge,
                                {path, std::to_string(kMaxAccountFileBytes)}));
                    break;
                default:
                    Error(texts(FileProblemText(issue.problem), {line}));
                    break;
            }
        }
        // Every issue is printed before this return. The return bypasses Refuse, so refused stays
        // false and Run still prints the closing JSON object with the last issue as its error.
        if (!file.issues.empty()) return kExitRefused;
        if (file.rows.empty()) return Refuse(texts(Text::kFileNoRows, {path}));
        rows = std::move(file.rows);
        return std::nullopt;
    }

    // Without a result file there is nothing to resume: results and resultBytes stay empty.
    std::optional<int> ReadResults() {
        if (options.resultFile.empty()) return std::nullopt;
        // Another run already holding the file refuses this one before the file is read.
        if (HeldByAnotherRun(options.resultFile)) {
            return Refuse(texts(Text::kResultFileInUse, {options.resultFile}));
        }
        std::string bytes;
        std::string reason;
        switch (ReadWholeFile(options.resultFile, kMaxResultFileBytes, bytes, reason)) {
            // A missing result file starts a fresh run.
            case FileRead::kMissing:
                return std::nullopt;
            case FileRead::kRead:
                break;
            case FileRead::kTooLarge:
                return Refuse(
                    texts(Text::kResultFileUnreadable,
                          {options.resultFile,
                           "larger than " + std::to_string(kMaxResultFileBytes) + " bytes"}));
            case FileRead::kFailed:
                return Refuse(
                    texts(Text::kResultFileUnreadable, {options.resultFile, reason}));
        }
        resultBytes = std::move(bytes);
        // An empty file is also a fresh run. A non-empty file without the result header is
        // refused, so an unrelated file is never appended to.
        if (resultBytes.empty()) return std::nullopt;
        results = ReadResultLog(resultBytes);
        if (results.headerMissing) {
            return Refuse(texts(Text::kResultFileNotResult, {options.resultFile}));
        }
        return std::nullopt;
    }

    std::optional<int> ListAccounts() {
        // A copy of the run's request, with the keyword switched to QUSR and kept accounts asked
        // for; no password travels with it.
        DialogueRequest list = setup.request;
        list.keyword = "QUSR";
        list.keepAccounts = true;
        DialogueResult result = RunDialogue(list, nullptr, setup.interrupts);
        if (result.interrupted) return kExitInterrupted;
        if (!result.completed) {
            Error(texts(Text::kListFailed, {Reason(result)}));
            // If the server was reached, the failure is a refusal (1); otherwise the exit is
            // unreachable (2).
            return result.reached ? kExitRefused : kExitUnreachable;
        }
        // The names are stored with doubled "%" collapsed, so they compare with the account file's
        // names.
        for (const std::string& kept : result.accounts) listedNames.insert(SinglePercent(kept));
        return std::nullopt;
    }

    std::string Reason(const DialogueResult& result) const {
        RunFacts facts;
        facts.reached = result.reached;
        facts.failure = result.failure;
        facts.timedOut = result.timedOut;
        facts.limitSeconds = setup.options.runLimitText;
        // The deadlines are kept in milliseconds and shown in seconds. For example, a line timeout
        // of 5000 ms is formatted from 5.0.
        facts.connectDeadlineSeconds = FormatSeconds(kConnectTimeoutMs / 1000.0);
        facts.sessionLimit = result.limitReport;
        facts.lastReply = result.lastReply;
        facts.lineDeadlineSeconds = FormatSeconds(setup.request.timeoutMs / 1000.0);
        facts.host = setup.request.host;
        facts.port = setup.request.port;
        return FailureReason(facts, texts);
    }

    std::string RefusalText(const RowProblem& problem) const {
        // Most refusals map one to one. A duplicate names the line where the account first
        // appeared, and policy refusals fall through to name their rule.
        switch (problem.refusal) {
            case RowRefusal::kEmptyAccount:
                return texts(Text::kRefuseEmptyAccount);
            case RowRefusal::kAccountNotCp950:
                return texts(Text::kRefuseAccountNotCp950);
            case RowRefusal::kPasswordNotCp950:
                return texts(Text::kRefusePasswordNotCp950);
            case RowRefusal::kEmptyPassword:
                return texts(Text::kRefuseEmptyPassword);
            case RowRefusal::kDuplicate:
                return texts(Text::kRefuseDuplicate, {std::to_string(problem.firstLine)});
            case RowRefusal::kAlreadyPresent:
                return texts(Text::kRefuseAlreadyPresent);
            case RowRefusal::kMissing:
                return texts(Text::kRefuseMissing);
            case RowRefusal::kPolicy:
                break;
        }
        std::string rule;
        switch (problem.rule) {
            case PolicyRule::kTooShort:
                // Quotes the configured minimum, so a row refused with --min-length 12 reads with
                // 12.
                rule = texts(Text::kRuleTooShort, {std::to_string(options.policy.minLength)});
                break;
            case PolicyRule::kNoLower:
                rule = texts(Text::kRuleNoLower);
                break;
            case PolicyRule::kNoUpper:
                rule = texts(Text::kRuleNoUpper);
                break;
            case PolicyRule::kNoDigit:
                rule = texts(Text::kRuleNoDigit);
                break;
            case PolicyRule::kNoSymbol:
                rule = texts(Text::kRuleNoSymbol);
                break;
            case PolicyRule::kHoldsAccountName:
            case PolicyRule::kNone:
                rule = texts(Text::kRuleHoldsName);
                break;
        }
        return texts(Text::kRefusePolicy, {rule});
    }

    // Every refusal of a row still to be sent, each on standard error.
    std::optional<int> CheckAll(const std::function<bool(std::string_view)>& listed) {
        RowCheckInput input;
        input.change = change;
        input.listedOnServer = listed;
        input.policy = options.policy;
        input.generatesPasswords = !options.generatedPasswordsFile.empty();
        // Problems carry file line numbers, while plan steps and skipReason use row indexes; this
        // map turns the one into the other.
        std::map<std::size_t, std::size_t> indexOfLine;
        for (std::size_t i = 0; i < rows.size(); ++i) indexOfLine[rows[i].line] = i;
        std::size_t refusedRows = 0;
        for (const RowProblem& problem : CheckRows(rows, input)) {
            const std::size_t index = indexOfLine[problem.line];
            // A row done before is on the server by now: its own run checked it.
            if (!StillToSend(plan.steps[index])) continue;
            const std::string text = RefusalText(problem);
            // The first reason for a row is kept. A row with two problems prints both, but
            // refusedRows counts it once.
            if (skipReason.emplace(index, text).second) ++refusedRows;
            RowRefused(rows[index], text);
        }
        // Without --skip-refused, any refusal ends the run before the result file is touched. With
        // it, SendRows reports the refused rows as skipped.
        if (refusedRows != 0 && !options.skipRefused) {
            Error(texts(Text::kRowsRefusedNothingSent,
                        {std::to_string(refusedRows), std::to_string(rows.size())}));
            return kExitRefused;
        }
        return std::nullopt;
    }

    std::optional<int> OpenGeneratedFile() {
        bool needed = false;
        for (std::size_t i = 0; i < rows.size(); ++i) {
            // The file is needed only when a row that will really be sent has an empty password
            // cell.
            needed = needed || (rows[i].password.empty() && Sends(i));
        }
        if (!needed || options.generatedPasswordsFile.empty()) return std::nullopt;
        const std::string& path = options.generatedPasswordsFile;
        FileProblem problem;
        // Open is told whether the result file already held bytes.
        switch (generated.Open(path, !resultBytes.empty(), problem)) {
            case GeneratedPasswords::Opened::kOpened:
                return std::nullopt;
            case GeneratedPasswords::Opened::kExists:
                return Refuse(texts(Text::kGeneratedFileExists, {path}));
            case GeneratedPasswords::Opened::kUnusable:
                break;
        }
        // In-use and privacy refusals get their own messages. System failures and kNone fall
        // through to the generic unusable text with the detail.
        switch (problem.refusal) {
            case FileRefusal::kNone:
            case FileRefusal::kSystem:
                break;
            case FileRefusal::kInUse:
                return Refuse(texts(Text::kGeneratedFileInUse, {path}));
            default:
                return Refuse(texts(Text::kGeneratedFileNotPrivate, {path, PrivacyText(problem)}));
        }
        return Refuse(texts(Text::kGeneratedFileUnusable, {path, problem.detail}));
    }

    // Refusals without a privacy text fall back to the raw detail.
    std::string PrivacyText(const FileProblem& problem) const {
        switch (problem.refusal) {
            case FileRefusal::kOpenMode:
                return texts(Text::kPrivacyOpenMode, {problem.detail});
            case FileRefusal::kGrantedToOthers:
                return texts(Text::kPrivacyGrantedToOthers, {problem.detail});
            case FileRefusal::kOtherOwner:
                return texts(Text::kPrivacyOtherOwner);
            case FileRefusal::kLink:
                return texts(Text::kPrivacyLink);
            case FileRefusal::kNotRegular:
                return texts(Text::kPrivacyNotRegular);
            default:
                return problem.detail;
        }
    }

    // Held for the run's whole length, once it is sure to hold what the plan was made from.
    std::optional<int> TakeResultFile() {
        if (options.resultFile.empty()) return std::nullopt;
        const std::string& path = options.resultFile;
        // Handed the bytes the plan was made from. kChanged refuses the run because the plan would
        // no longer match the file.
        HeldResultFile held = pelorin::HoldResultFile(path, resultBytes);
        switch (held.hold) {
            case ResultHold::kHeld:
                resultFile = std::move(held.file);
                return std::nullopt;
            case ResultHold::kInUse:
                return Refuse(texts(Text::kResultFileInUse, {path}));
            case ResultHold::kChanged:
                return Refuse(texts(Text::kResultFileChanged, {path}));
            case ResultHold::kUnusable:
                break;
        }
        // System failures show their detail; other refusals are worded through PrivacyText.
        const std::string reason = held.problem.refusal == FileRefusal::kSystem
                                       ? held.problem.detail
                                       : PrivacyText(held.problem);
        return Refuse(texts(Text::kResultFileUnwritable, {path, reason}));
    }

    std::optional<int> BeginResultFile() {
        if (!resultFile) return std::nullopt;
        // An empty lead means the file needs nothing written before new records.
        const std::string lead = ResultFileLead(resultBytes);
        std::string reason;
        if (!lead.empty() && !resultFile->Append(lead, reason)) {
            return Refuse(texts(Text::kResultFileUnwritable, {options.resultFile, reason}));
        }
        return std::nullopt;
    }

    bool Sends(std::size_t index) const {
        // A row is sent when its step is kSend or kUncertain and the checks did not refuse it.
        const ResumeStep step = plan.steps[index];
        return (step == ResumeStep::kSend || step == ResumeStep::kUncertain) &&
               skipReason.count(index) == 0;
    }

    bool Record(const AccountRow& row, RowOutcome outcome, const std::string& serverLine) {
        // With no result file every record counts as written. A failed append is reported here,
        // and callers stop the run with exit 1.
        if (!resultFile) return true;
        std::string reason;
        if (resultFile->Append(ResultEntryLine({row.line, row.account, outcome, serverLine}),
                               reason)) {
            return true;
        }
        Error(texts(Text::kResultFileUnwritable, {options.resultFile, reason}));
        return false;
    }

    // `outcome` names it for machines (JSON and the closing counts), `text` for people.
    void Tell(const AccountRow& row, std::string_view outcome, const std::string& text) {
        // Every told row is counted, including the done-before and skipped rows.
        ++outcomeCounts[std::string(outcome)];
        if (setup.options.json) {
            PrintRowObject(row, outcome, text);
        } else {
            setup.out(RowText(row, text) + "\n");
        }
    }

    int Stop(int exitCode, const std::string& why) {
        // The stop message differs depending on whether a result file was given.
        Error(texts(options.resultFile.empty() ? Text::kBulkStoppedNoResult : Text::kBulkStopped,
                    {why}));
        return exitCode;
    }

    // The row's password: its cell, the one generated for it by an earlier run, or a new one
    // written to the private file before it goes out. Empty when none could be had.
    std::optional<std::string> PasswordOf(const AccountRow& row, std::string& problem) {
        // A non-empty cell always wins over a generated password.
        if (!row.password.empty()) return row.password;
        GeneratedPasswords::Taken taken =
            generated.For(row.account, options.policy, SecureRandom32);
        switch (taken.failure) {
            case GeneratedPasswords::Failure::kNone:
                return std::move(taken.password);
            case GeneratedPasswords::Failure::kNoRandom:
                problem = taken.reason;
                break;
            case GeneratedPasswords::Failure::kNotGenerated:
                problem = texts(Text::kRefuseNotGenerated);
                break;
            case GeneratedPasswords::Failure::kUnwritable:
                problem = texts(Text::kGeneratedPasswordUnwritten,
                                {options.generatedPasswordsFile, taken.reason});
                break;
        }
        // The caller stops the whole run on nullopt, with problem holding the reason.
        return std::nullopt;
    }

    int SendRows() {
        // A single pacer spans the run, so the rate limits the time between the rows actually
        // sent.
        BulkPacer pacer(options.rate);
        // Exit 0 needs every row to end done. A refused-before row, a skipped row or any reply
        // other than 250 turns the exit into 1.
        bool allDone = true;
        for (std::size_t i = 0; i < rows.size(); ++i) {
            const AccountRow& row = rows[i];
            switch (plan.steps[i]) {
                case ResumeStep::kDoneBefore:
                    Tell(row, "done-before", texts(Text::kOutcomeDoneBefore));
                    continue;
                case ResumeStep::kLandedBefore:
                    // A row that landed before is recorded as done now, so the result file holds
                    // its outcome.
                    Tell(row, "landed-before", texts(Text::kOutcomeLandedBefore));
                    if (!Record(row, RowOutcome::kDone, {})) return kExitRefused;
                    continue;
                case ResumeStep::kRefusedBefore:
                    Tell(row, "refused-before", texts(Text::kOutcomeRefusedBefore));
                    allDone = false;
                    continue;
                case ResumeStep::kUncertain:
                    // Only a new password is left uncertain: the list cannot show it.
                    if (skipReason.count(i) == 0)
                        Error(RowText(row, texts(Text::kResendingChange)));
                    break;
                case ResumeStep::kSend:
                    break;
            }
            if (const auto skipped = skipReason.find(i); skipped != skipReason.end()) {
                Tell(row, "skipped", texts(Text::kOutcomeSkipped, {skipped->second}));
                allDone = false;
                continue;
            }
            std::string problem;
            std::optional<std::string> password = PasswordOf(row, problem);
            // A row without a password stops the whole run, not only that row.
            if (!password) {
                Error(RowText(row, problem));
                return Stop(kExitRefused, problem);
            }
            // The wait comes before each sent row only. An interrupt during the wait stops the run
            // with exit 130 before anything is recorded for the row.
            if (!setup.interrupts.Sleep(pacer.WaitBeforeNext())) {
                return Stop(kExitInterrupted, texts(Text::kInterrupted));
            }
            // The sending record is written before the dialogue starts, so the file shows the row
            // was on its way even if the run dies mid-dialogue.
            if (!Record(row, RowOutcome::kSending, std::string(SendingNote(change)))) {
                return kExitRefused;
            }
            DialogueRequest request = setup.request;
            request.firstArg = row.account;
            request.secondArg = *password;
            const DialogueResult result = RunDialogue(request, nullptr, setup.interrupts);
            if (std::optional<int> stop = Judge(row, result, *password)) return *stop;
            // Only a command reply of 250 counts as done for the exit code.
            allDone = allDone && result.commandReplyCode == 250;
        }
        return allDone ? kExitCompleted : kExitRefused;
    }

    // Records and tells what one row's dialogue came to; an exit code when the run stops.
    std::optional<int> Judge(const AccountRow& row, const DialogueResult& result,
                             std::string_view password) {
        // A reason exists only for a dialogue that did not complete, and the row's password is
        // masked out of it before it is shown or judged.
        const std::string reason =
            result.completed ? std::string() : MaskPassword(Reason(result), password);
        RowDialogue dialogue;
        dialogue.commandSent = result.commandSent;
        dialogue.commandReplyCode = result.commandReplyCode;
        dialogue.commandReply = result.commandReply;
        dialogue.lastReplyCode = result.lastReplyCode;
        dialogue.lastReply = result.lastReply;
        dialogue.lastReplyToValue = IsAccountValueStage(result.lastReplyStage);
        const RowVerdict verdict = JudgeRow(dialogue, reason, password);
        std::string shown;
        // Kept for any outcome the switch does not name.
        std::string_view outcomeName = "not-sent";
        switch (verdict.outcome) {
            case RowOutcome::kDone:
                outcomeName = change == BulkChange::kAdd ? "added" : "password-set";
                shown = texts(change == BulkChange::kAdd ? Text::kOutcomeAdded
                                                         : Text::kOutcomePasswordSet);
                break;
            case RowOutcome::kRefused:
                outcomeName = "refused";
                shown = texts(Text::kOutcomeRefused, {verdict.serverLine});
                break;
            case RowOutcome::kUncertain:
                outcomeName = "uncertain";
                shown = texts(Text::kOutcomeUncertain, {reason});
                break;
            default:
                shown = texts(Text::kOutcomeNotSent, {reason});
                break;
        }
        // The outcome is recorded before it is told; if the record cannot be written, the run
        // stops without telling it.
        if (!Record(row, verdict.outcome, verdict.serverLine)) return kExitRefused;
        Tell(row, outcomeName, shown);
        // The interrupt is checked after recording, so the row's outcome is kept before the run
        // stops with 130.
        if (result.interrupted) return Stop(kExitInterrupted, texts(Text::kInterrupted));
        // The exit code depends on whether the server was reached: 1 if reached, 2 if unreachable.
        if (verdict.stopsRun) return Stop(result.reached ? kExitRefused : kExitUnreachable, reason);
        return std::nullopt;
    }

    const BulkSetup& setup;
    const BulkOptions& options;
    const Messages& texts;
    const BulkChange change;
    std::vector<AccountRow> rows;
    ResultLog results;
    // The result file as the plan found it (a missing file: empty).
    std::string resultBytes;
    std::unordered_set<std::string> listedNames;
    // Made from rows, results and listedNames; steps[i] belongs to rows[i].
    ResumePlan plan;
    // Rows refused by the checks (sent with --skip-refused as skipped), by index.
    std::map<std::size_t, std::string> skipReason;
    GeneratedPasswords generated;
    // Null without a result file. Once held, it stays held until the run ends.
    std::unique_ptr<LockedFile> resultFile;
    LinePrinter printer;
    // For the closing JSON object: how many rows came to each outcome, and the last error.
    std::map<std::string, std::size_t> outcomeCounts;
    std::string lastError;
    // Set by Refuse only.
    bool refused = false;
};

}  // namespace

int RunBulk(const BulkSetup& setup) {
    // Each call builds a fresh run, so no state carries over between runs.
    return BulkRun(setup).Run();
}

}  // namespace pelorin::admin
