/*
 * A dialog that takes an account file, a result file and a generated-passwords file, checks them
 * against the server's account listing, then adds accounts or sets new passwords row by row. Check
 * and Run both go through Prepare, which reads the fields, builds a BulkJob, reads the files and
 * asks listAccounts for the names, with busy keeping a second check or run from starting
 * meanwhile. Run takes each row from the job through Settle, or through PasswordFor, a paced wait,
 * MarkSending, changeAccount and Finish, pumping messages in WaitPaced so that 停止 and Esc are
 * seen. The list holds no items of its own: rows holds its data, ShowRows and ShowRunProgress only
 * set the count, and GiveRowText answers each cell from rows.
 */
#include "dialogs/account_import_dialog_win32.h"

#include "accounts/bulk_pacing.h"
#include "core/secure_random.h"
#include "protocol/line_grammar.h"
#include "dialogs/centred_dialog_win32.h"
#include "dialogs/dialog_texts.h"
#include "dialogs/server_texts_win32.h"
#include "resource_ids.h"
#include "win/file_dialog.h"
#include "win/module.h"
#include "win/text.h"

#include <algorithm>
#include <charconv>
#include <unordered_map>
#include <unordered_set>
#include <utility>

namespace pelorin::dialogs {
namespace {

// The result file's name beside the account file: "staff.csv" gives "staff-result.csv".
constexpr wchar_t kResultSuffix[] = L"-result.csv";
// "staff.csv" gives "staff-passwords.csv". Prepare fills this in when the account file has empty
// password cells and the field is empty.
constexpr wchar_t kGeneratedSuffix[] = L"-passwords.csv";

// OnInitDialog attaches buttons[i] to each id in this order.
constexpr std::array<int, 7> kButtonIds = {IDC_IMPORT_FILE_BROWSE,
                                           IDC_IMPORT_RESULT_BROWSE,
                                           IDC_IMPORT_GENERATED_BROWSE,
                                           IDC_IMPORT_CHECK,
                                           IDC_IMPORT_RUN,
                                           IDC_IMPORT_STOP,
                                           IDCANCEL};

// The fields grow with the window's width and the list with both; the progress and the status
// stay under the list, the buttons at the right edge, 停止 and 關閉 at the bottom right.
constexpr controls::LayoutEntry kLayoutTable[] = {
    {IDC_IMPORT_FILE, controls::StretchX},
    {IDC_IMPORT_RESULT, controls::StretchX},
    {IDC_IMPORT_GENERATED, controls::StretchX},
    {IDC_IMPORT_FILE_BROWSE, controls::MoveX},
    {IDC_IMPORT_RESULT_BROWSE, controls::MoveX},
    {IDC_IMPORT_GENERATED_BROWSE, controls::MoveX},
    {IDC_IMPORT_LIST, controls::StretchX | controls::StretchY},
    {IDC_IMPORT_PROGRESS, controls::MoveY | controls::StretchX},
    {IDC_IMPORT_STATUS, controls::MoveY | controls::StretchX},
    {IDC_IMPORT_CHECK, controls::MoveX},
    {IDC_IMPORT_RUN, controls::MoveX},
    {IDC_IMPORT_STOP, controls::MoveX | controls::MoveY},
    {IDCANCEL, controls::MoveX | controls::MoveY},
    controls::kLayoutEnd,
};

// Rows settled without a command (done before, skipped) come one after another with no wait
// between them: the window answers (停止 among all) after each batch of this many, a few
// milliseconds' work.
constexpr std::size_t kRowsBetweenAnswers = 256;
// Drawing the list and the progress costs far more than settling a batch (a tenth of a second
// under Wine): meanwhile they are drawn at most this often, enough to see the run move.
constexpr ULONGLONG kSettledShowIntervalMs = 250;

// The line and account columns keep these widths in pixels at 96 DPI; the outcome takes the
// rest.
constexpr int kLineColumnWidth = 44;
// Also the least width FitColumns gives the outcome column.
constexpr int kAccountColumnWidth = 120;

// Alternative `index` of a text whose alternatives are separated by "|", with "%1" replaced.
std::string Alternative(unsigned id, std::size_t index, const std::string& value = {}) {
    // Skips `index` bars and takes the text up to the next bar or the end. If there are fewer
    // alternatives than `index` + 1, the result is empty. For example, with "a|b%1|c", index 1 and
    // value "7", start is 2 and the next bar is at 5, so "b%1" becomes "b7". Only the first "%1"
    // is replaced.
    const std::string all = ResourceText(id);
    std::size_t start = 0;
    for (std::size_t i = 0; i < index; ++i) {
        const std::size_t bar = all.find('|', start);
        if (bar == std::string::npos) return {};
        start = bar + 1;
    }
    std::string text = all.substr(start, all.find('|', start) - start);
    if (const std::size_t at = text.find("%1"); at != std::string::npos) {
        text.replace(at, 2, value);
    }
    return text;
}

// Why a generated-passwords file is not private, as IDS_IMPORT_PRIVACY lists the reasons.
std::string PrivacyText(const FileProblem& problem) {
    // Only the open-mode and granted-to-others reasons carry the problem's detail into "%1". Any
    // other refusal shows the detail as it stands.
    switch (problem.refusal) {
        case FileRefusal::kOpenMode:
            return Alternative(IDS_IMPORT_PRIVACY, 0, problem.detail);
        case FileRefusal::kGrantedToOthers:
            return Alternative(IDS_IMPORT_PRIVACY, 1, problem.detail);
        case FileRefusal::kOtherOwner:
            return Alternative(IDS_IMPORT_PRIVACY, 2);
        case FileRefusal::kLink:
            return Alternative(IDS_IMPORT_PRIVACY, 3);
        case FileRefusal::kNotRegular:
            return Alternative(IDS_IMPORT_PRIVACY, 4);
        default:
            return problem.detail;
    }
}

// The buffer has room for the terminator, then shrinks to the count actually copied. Only spaces
// are trimmed from both ends, not tabs or other whitespace.
std::wstring FieldText(HWND dialog, int id) {
    const HWND field = ::GetDlgItem(dialog, id);
    std::wstring text(static_cast<std::size_t>(::GetWindowTextLengthW(field)) + 1, L'\0');
    text.resize(static_cast<std::size_t>(
        ::GetWindowTextW(field, text.data(), static_cast<int>(text.size()))));
    while (!text.empty() && text.back() == L' ') text.pop_back();
    while (!text.empty() && text.front() == L' ') text.erase(0, 1);
    return text;
}

// "C:\dir\staff.csv" with suffix "-result.csv" gives "C:\dir\staff-result.csv".
std::wstring Beside(const std::wstring& path, const wchar_t* suffix) {
    // An empty path gives no name at all, rather than a bare suffix.
    if (path.empty()) return {};
    // A dot counts as the extension only if it comes after the last slash. So "C:\my.dir\staff"
    // gives "C:\my.dir\staff-result.csv", and a name with no extension has the suffix added at its
    // end.
    const std::size_t slash = path.find_last_of(L"\\/");
    const std::size_t dot = path.rfind(L'.');
    const std::size_t stemEnd =
        dot != std::wstring::npos && (slash == std::wstring::npos || dot > slash) ? dot
                                                                                  : path.size();
    return path.substr(0, stemEnd) + suffix;
}

std::string FileIssueText(const AccountFileIssue& issue) {
    // Only the three limit problems get a bound in "%1"; any other problem leaves it empty.
    std::string bound;
    switch (issue.problem) {
        case AccountFileProblem::kTooLarge:
            bound = std::to_string(kMaxAccountFileBytes);
            break;
        case AccountFileProblem::kFieldTooLong:
            bound = std::to_string(kMaxAccountFieldBytes);
            break;
        case AccountFileProblem::kTooManyRows:
            bound = std::to_string(kMaxAccountFileRows);
            break;
        default:
            break;
    }
    // The alternative is chosen by the problem's enum value, so IDS_IMPORT_FILE_ISSUES lists its
    // alternatives in AccountFileProblem's order.
    return Alternative(IDS_IMPORT_FILE_ISSUES, static_cast<std::size_t>(issue.problem), bound);
}

}  // namespace

// A duplicate shows the line where the name first appeared. A policy refusal nests the broken
// rule's text, with the policy's minimum length, inside the refusal text. Both lookups go by enum
// value, so the resource alternatives follow the enums' order.
std::string AccountRefusalText(const RowProblem& problem, const PasswordPolicy& policy) {
    std::string value;
    if (problem.refusal == RowRefusal::kDuplicate) value = std::to_string(problem.firstLine);
    if (problem.refusal == RowRefusal::kPolicy) {
        value = Alternative(IDS_IMPORT_RULES, static_cast<std::size_t>(problem.rule),
                            std::to_string(policy.minLength));
    }
    return Alternative(IDS_IMPORT_REFUSALS, static_cast<std::size_t>(problem.refusal), value);
}

AccountImportDialog::AccountImportDialog()
    : controls::ResizableDialog(IDD_ACCOUNT_IMPORT), random(SecureRandom32) {
    // The list-view and progress classes are registered before the dialog template creates those
    // controls.
    INITCOMMONCONTROLSEX classes{sizeof(classes), ICC_LISTVIEW_CLASSES | ICC_PROGRESS_CLASS};
    ::InitCommonControlsEx(&classes);
    // This is the default picker. A caller may replace chooseFile, and Browse does nothing when it
    // is empty.
    chooseFile = ChooseImportFile;
}

const controls::LayoutEntry* AccountImportDialog::GetLayoutTable() const {
    return kLayoutTable;
}

bool AccountImportDialog::OnInitDialog() {
    InitLayout(true, WS_THICKFRAME);
    CentreOverOwner(Handle());
    listView.Attach(Handle(), IDC_IMPORT_LIST);
    // Each button gets its wrapper, in the order of kButtonIds.
    for (std::size_t i = 0; i < kButtonIds.size(); ++i) buttons[i].Attach(Handle(), kButtonIds[i]);
    ::SendMessageW(listView.Handle(), LVM_SETEXTENDEDLISTVIEWSTYLE,
                   LVS_EX_FULLROWSELECT | LVS_EX_DOUBLEBUFFER,
                   LVS_EX_FULLROWSELECT | LVS_EX_DOUBLEBUFFER);
    // The three columns take their titles from IDS_IMPORT_COLUMNS. The line number is
    // right-aligned; the outcome column starts at the account width until FitColumns widens it.
    for (int column = 0; column < 3; ++column) {
        std::wstring title = win::Widen(Alternative(IDS_IMPORT_COLUMNS, column));
        LVCOLUMNW entry{};
        entry.mask = LVCF_TEXT | LVCF_FMT | LVCF_WIDTH;
        entry.fmt = column == 0 ? LVCFMT_RIGHT : LVCFMT_LEFT;
        entry.cx = column == 0 ? kLineColumnWidth : kAccountColumnWidth;
        entry.pszText = title.data();
        ::SendMessageW(listView.Handle(), LVM_INSERTCOLUMNW, column,
                       reinterpret_cast<LPARAM>(&entry));
    }
    FitColumns();
    ::CheckRadioButton(Handle(), IDC_IMPORT_ADD, IDC_IMPORT_RESET, IDC_IMPORT_ADD);
    // The rate field starts at kDefaultBulkRate; ReadFields checks whatever is there when a check
    // or run starts.
    SetItemText(IDC_IMPORT_RATE, std::to_string(kDefaultBulkRate));
    ::SendMessageW(Item(IDC_IMPORT_PROGRESS), PBM_SETRANGE32, 0, 1);
    UpdateButtons();
    ::SendMessageW(Handle(), WM_NEXTDLGCTL, reinterpret_cast<WPARAM>(Item(IDC_IMPORT_FILE)), TRUE);
    return false;
}

std::string AccountImportDialog::StatusText() const {
    // This is what SetStatus last showed, kept apart from the static control.
    return status;
}

void AccountImportDialog::SetStatus(const std::string& text) {
    status = text;
    SetItemText(IDC_IMPORT_STATUS, text);
}

std::optional<BulkJobSetup> AccountImportDialog::ReadFields() {
    // Explains the refusal, puts the focus on the offending field and yields nullopt, so each
    // check can return it directly.
    const auto refuse = [this](const std::string& text, int field) {
        win::ShowMessageBox(Handle(), text, kApplicationTitle, MB_ICONEXCLAMATION | MB_OK);
        ::SendMessageW(Handle(), WM_NEXTDLGCTL, reinterpret_cast<WPARAM>(Item(field)), TRUE);
        return std::nullopt;
    };
    BulkJobSetup setup;
    setup.change = ::IsDlgButtonChecked(Handle(), IDC_IMPORT_RESET) == BST_CHECKED
                       ? BulkChange::kNewPassword
                       : BulkChange::kAdd;
    setup.accountFile = win::Narrow(FieldText(Handle(), IDC_IMPORT_FILE));
    if (setup.accountFile.empty())
        return refuse(ResourceText(IDS_IMPORT_NEEDS_FILE), IDC_IMPORT_FILE);
    setup.resultFile = win::Narrow(FieldText(Handle(), IDC_IMPORT_RESULT));
    if (setup.resultFile.empty()) {
        return refuse(ResourceText(IDS_IMPORT_NEEDS_RESULT), IDC_IMPORT_RESULT);
    }
    // The generated-passwords file may stay empty here; Prepare may suggest one later.
    setup.generatedFile = win::Narrow(FieldText(Handle(), IDC_IMPORT_GENERATED));
    const std::string rateText = win::Narrow(FieldText(Handle(), IDC_IMPORT_RATE));
    unsigned perSecond = 0;
    const auto [end, error] =
        std::from_chars(rateText.data(), rateText.data() + rateText.size(), perSecond);
    // from_chars must consume the whole trimmed text and yield 1 to kMaxBulkRate. So "10x", "",
    // "-1", "0" and anything above the maximum are refused, while " 10 " passes as 10 after
    // FieldText trims it.
    if (error != std::errc() || end != rateText.data() + rateText.size() || perSecond < 1 ||
        perSecond > kMaxBulkRate) {
        return refuse(ResourceText(IDS_IMPORT_RATE_RANGE, {std::to_string(kMaxBulkRate)}),
                      IDC_IMPORT_RATE);
    }
    // The rate is kept on the dialog rather than in the setup; Run's BulkPacer reads it.
    rate = perSecond;
    setup.skipRefused = ::IsDlgButtonChecked(Handle(), IDC_IMPORT_SKIP) == BST_CHECKED;
    // The policy is fetched at each read. With no callback, a default-constructed PasswordPolicy
    // is used.
    setup.policy = passwordPolicy ? passwordPolicy() : PasswordPolicy{};
    return setup;
}

void AccountImportDialog::ShowFault(const BulkJob& job, BulkFault fault) {
    // Turns a job fault into the status text, using the job's reason, line, account or file
    // problem where the text needs them.
    const BulkJobSetup& setup = job.Setup();
    const std::string& reason = job.FaultReason();
    const std::string resultBound = std::to_string(kMaxResultFileBytes);
    std::string text;
    switch (fault) {
        case BulkFault::kNone:
            return;
        case BulkFault::kAccountFileMissing:
            text = ResourceText(IDS_IMPORT_FAULT_ACCOUNT_MISSING, {setup.accountFile});
            break;
        case BulkFault::kAccountFileUnreadable:
            text = ResourceText(IDS_IMPORT_FAULT_ACCOUNT_UNREADABLE, {setup.accountFile, reason});
            break;
        case BulkFault::kAccountFileTooLarge:
            text = ResourceText(IDS_IMPORT_FAULT_ACCOUNT_TOO_LARGE,
                                {setup.accountFile, std::to_string(kMaxAccountFileBytes)});
            break;
        case BulkFault::kAccountFileShape:
            // For a malformed account file, each issue is added to the list at its line, after
            // whatever rows are already there. Prepare has cleared them at this point.
            for (const AccountFileIssue& issue : job.FileIssues()) {
                rows.push_back({issue.line, {}, FileIssueText(issue)});
            }
            text = ResourceText(IDS_IMPORT_FAULT_ACCOUNT_SHAPE);
            break;
        case BulkFault::kAccountFileEmpty:
            text = ResourceText(IDS_IMPORT_FAULT_ACCOUNT_EMPTY, {setup.accountFile});
            break;
        case BulkFault::kResultFileUnreadable:
            text = ResourceText(IDS_IMPORT_FAULT_RESULT, {setup.resultFile, reason});
            break;
        case BulkFault::kResultFileUnwritable:
            text = ResourceText(IDS_IMPORT_FAULT_RESULT,
                                {setup.resultFile,
                                 Alternative(IDS_IMPORT_RESULT_REASONS, reason == "open" ? 0 : 1)});
            break;
        case BulkFault::kResultFileTooLarge:
            text = ResourceText(
                IDS_IMPORT_FAULT_RESULT,
                {setup.resultFile, Alternative(IDS_IMPORT_RESULT_REASONS, 2, resultBound)});
            break;
        case BulkFault::kResultFileNotResult:
            text = ResourceText(IDS_IMPORT_FAULT_RESULT,
                                {setup.resultFile, Alternative(IDS_IMPORT_RESULT_REASONS, 3)});
            break;
        case BulkFault::kResultFileForeign:
            text = ResourceText(IDS_IMPORT_FAULT_RESULT_FOREIGN,
                                {setup.resultFile, std::to_string(job.FaultLine())});
            break;
        case BulkFault::kGeneratedFileExists:
            text = ResourceText(IDS_IMPORT_FAULT_GENERATED_EXISTS, {setup.generatedFile});
            break;
        case BulkFault::kGeneratedFileUnusable:
            text = ResourceText(IDS_IMPORT_FAULT_GENERATED, {setup.generatedFile, reason});
            break;
        case BulkFault::kResultFileInUse:
            text = ResourceText(IDS_IMPORT_FAULT_RESULT_IN_USE, {setup.resultFile});
            break;
        case BulkFault::kResultFileChanged:
            text = ResourceText(IDS_IMPORT_FAULT_RESULT_CHANGED, {setup.resultFile});
            break;
        case BulkFault::kGeneratedFileInUse:
            text = ResourceText(IDS_IMPORT_FAULT_GENERATED_IN_USE, {setup.generatedFile});
            break;
        case BulkFault::kGeneratedNotPrivate:
            text = ResourceText(IDS_IMPORT_FAULT_GENERATED_NOT_PRIVATE,
                                {setup.generatedFile, PrivacyText(job.FaultProblem())});
            break;
        case BulkFault::kGeneratedPasswordUnwritten:
            text = ResourceText(
                IDS_IMPORT_FAULT_PASSWORD_UNWRITTEN,
                {std::to_string(job.FaultLine()), job.FaultAccount(), setup.generatedFile, reason});
            break;
        case BulkFault::kNoRandom:
        case BulkFault::kNotGenerated:
            text =
                ResourceText(IDS_IMPORT_FAULT_PASSWORD, {std::to_string(job.FaultLine()), reason});
            break;
    }
    // ShowRows runs for every fault except kNone, so any rows added above appear together with the
    // status.
    ShowRows();
    SetStatus(text);
}

std::unique_ptr<BulkJob> AccountImportDialog::Prepare() {
    // Read before the fields are disabled for the run, so that a refusal can point at one.
    std::optional<BulkJobSetup> setup = ReadFields();
    if (!setup) return nullptr;
    // busy stays set on every return from here; Check and Run clear it afterwards.
    busy = true;
    UpdateButtons();
    // The previous check's or run's rows are cleared before this check's refusals are gathered.
    rows.clear();
    ShowRows();
    SetStatus(ResourceText(IDS_IMPORT_CHECKING));
    // The job and its files are read first, so file faults are reported before the server is asked
    // for anything.
    auto job = std::make_unique<BulkJob>(*setup, random);
    BulkFault fault = job->ReadFiles();
    // Only a job that read cleanly and has empty password cells gets a suggestion. Since the setup
    // is given to the job when it is built, a new job is built with the amended setup and its
    // files are read again.
    if (fault == BulkFault::kNone && setup->generatedFile.empty() && job->HasEmptyPassword()) {
        // Empty password cells are to be generated: the file for them beside the account file,
        // shown in its field, where a new run finds none.
        const std::wstring suggested = Beside(win::Widen(setup->accountFile), kGeneratedSuffix);
        SetItemText(IDC_IMPORT_GENERATED, win::Narrow(suggested));
        setup->generatedFile = win::Narrow(suggested);
        job = std::make_unique<BulkJob>(*setup, random);
        fault = job->ReadFiles();
    }
    if (fault != BulkFault::kNone) {
        ShowFault(*job, fault);
        return nullptr;
    }
    // With no listAccounts callback, the check fails the same way as a failed listing.
    std::optional<std::vector<std::string>> listed = listAccounts ? listAccounts() : std::nullopt;
    // The listing dispatched messages: the window may have been closed meanwhile.
    if (!::IsWindow(Handle())) return nullptr;
    if (!listed) {
        SetStatus(ResourceText(IDS_IMPORT_LIST_FAILED));
        return nullptr;
    }
    const std::unordered_set<std::string> names(listed->begin(), listed->end());
    fault =
        job->Check([&names](std::string_view name) { return names.count(std::string(name)) != 0; });
    if (fault != BulkFault::kNone) {
        ShowFault(*job, fault);
        return nullptr;
    }
    // Each refusal becomes a list row, with its line, its account and the reason in words.
    for (const RowProblem& problem : job->Refusals()) {
        rows.push_back({problem.line, problem.account, AccountRefusalText(problem, setup->policy)});
    }
    ShowRows();
    const std::string total = std::to_string(job->RowCount());
    const std::string refused = std::to_string(job->RefusedRows());
    // With no refusals, the status shows the total for both numbers. A blocked job refuses the run
    // and returns null. Otherwise the refused rows will be skipped.
    if (job->RefusedRows() == 0) {
        SetStatus(ResourceText(IDS_IMPORT_CHECK_PASSED, {total, total}));
    } else if (job->Blocked()) {
        SetStatus(ResourceText(IDS_IMPORT_CHECK_REFUSED, {total, refused}));
        return nullptr;
    } else {
        SetStatus(ResourceText(IDS_IMPORT_CHECK_SKIPPING, {total, refused}));
    }
    return job;
}

bool AccountImportDialog::Check() {
    if (busy) return false;
    // A check keeps no job: the one Prepare built is dropped here, and Run prepares again.
    const bool ready = Prepare() != nullptr;
    busy = false;
    // The listing may have let the window close, so the buttons are only updated while it still
    // exists.
    if (::IsWindow(Handle())) UpdateButtons();
    return ready;
}

std::string AccountImportDialog::RowOutcomeText(const BulkRowTask& task, BulkChange change,
                                                const RowVerdict* verdict,
                                                const std::string& skipReason) {
    // The four actions settled without a command use alternatives 5 to 8; a skipped row shows its
    // check reasons in "%1".
    switch (task.action) {
        case RowAction::kDoneBefore:
            return Alternative(IDS_IMPORT_OUTCOMES, 5);
        case RowAction::kLandedBefore:
            return Alternative(IDS_IMPORT_OUTCOMES, 6);
        case RowAction::kRefusedBefore:
            return Alternative(IDS_IMPORT_OUTCOMES, 7);
        case RowAction::kSkipped:
            return Alternative(IDS_IMPORT_OUTCOMES, 8, skipReason);
        case RowAction::kSend:
            break;
    }
    // A sent row without a verdict has no text.
    if (!verdict) return {};
    switch (verdict->outcome) {
        case RowOutcome::kDone:
            // Alternative 0 is for an add and 1 for a new password. Refused, uncertain and any
            // other outcome use 2, 4 and 3, each with the server's line.
            return Alternative(IDS_IMPORT_OUTCOMES, change == BulkChange::kAdd ? 0 : 1);
        case RowOutcome::kRefused:
            return Alternative(IDS_IMPORT_OUTCOMES, 2, verdict->serverLine);
        case RowOutcome::kUncertain:
            return Alternative(IDS_IMPORT_OUTCOMES, 4, verdict->serverLine);
        default:
            return Alternative(IDS_IMPORT_OUTCOMES, 3, verdict->serverLine);
    }
}

void AccountImportDialog::Run() {
    if (busy) return;
    std::unique_ptr<BulkJob> job = Prepare();
    // Start is only reached once Prepare has passed its check. A fault from Start is shown before
    // busy is cleared.
    BulkFault fault = job ? job->Start() : BulkFault::kNone;
    if (!job || fault != BulkFault::kNone) {
        if (job) ShowFault(*job, fault);
        busy = false;
        if (::IsWindow(Handle())) UpdateButtons();
        return;
    }
    // The check's refusals of the rows to be skipped, shown again as those rows' outcomes: by
    // line, since a resumed run settles every row of the file against them.
    std::unordered_map<std::size_t, std::string> skipReasons;
    for (const ListRow& refusal : rows) {
        std::string& reason = skipReasons[refusal.line];
        reason += (reason.empty() ? "" : "；") + refusal.text;
    }
    // The list now shows outcomes in place of the check's refusals.
    rows.clear();
    ShowRows();
    const HWND progress = Item(IDC_IMPORT_PROGRESS);
    ::SendMessageW(progress, PBM_SETRANGE32, 0, static_cast<LPARAM>(job->RowCount()));
    ::SendMessageW(progress, PBM_SETPOS, 0, 0);
    ShowRunning(true);
    const BulkChange change = job->Setup().change;
    runTotal = job->RowCount();
    // succeeded counts rows done now and rows done or landed in an earlier run. refusedByServer
    // counts refusals now and before. handled counts every row settled or sent.
    std::size_t succeeded = 0, refusedByServer = 0, skippedRows = 0, handled = 0;
    std::size_t settledUnanswered = 0;
    ULONGLONG nextShow = 0;
    std::string stoppedWith;
    BulkPacer pacer(rate);
    BulkRowTask task;
    // The loop ends on a job fault, on a stop, or when the job has no next row.
    while (fault == BulkFault::kNone && stoppedWith.empty() && job->Next(task)) {
        // Rows that need no command are settled locally, without waiting for the pace.
        if (task.action != RowAction::kSend) {
            const auto skipped = skipReasons.find(task.row.line);
            const std::string skipReason =
                skipped == skipReasons.end() ? std::string() : skipped->second;
            fault = job->Settle(task);
            if (task.action == RowAction::kSkipped) ++skippedRows;
            if (task.action == RowAction::kDoneBefore || task.action == RowAction::kLandedBefore) {
                ++succeeded;
            }
            if (task.action == RowAction::kRefusedBefore) ++refusedByServer;
            rows.push_back({task.row.line, task.row.account,
                            RowOutcomeText(task, change, nullptr, skipReason)});
            ++handled;
            // Every 256 settled rows, the list and bar are drawn if 250 ms have passed. Messages
            // are then pumped once with WaitPaced(0), which fails on a stop, a closed window or
            // WM_QUIT.
            if (++settledUnanswered == kRowsBetweenAnswers) {
                settledUnanswered = 0;
                if (::GetTickCount64() >= nextShow) {
                    ShowRunProgress(handled);
                    nextShow = ::GetTickCount64() + kSettledShowIntervalMs;
                }
                if (!WaitPaced(0) || stopRequested) {
                    stoppedWith = ResourceText(IDS_IMPORT_STOPPED);
                    break;
                }
            }
            continue;
        }
        // A row that sends resets the batch count, since its wait pumps messages anyway.
        settledUnanswered = 0;
        ShowRunProgress(handled);
        std::string password;
        // The password is fetched before the wait, so a fault here stops the run before any
        // pacing.
        fault = job->PasswordFor(task, password);
        if (fault != BulkFault::kNone) break;
        // 停止 is seen while waiting for the pace and between commands.
        if (!WaitPaced(pacer.WaitBeforeNext()) || stopRequested) {
            stoppedWith = ResourceText(IDS_IMPORT_STOPPED);
            break;
        }
        // The steps run in a fixed order: the password, the paced wait, MarkSending, the command,
        // then Finish. So the job has marked the row before the command goes out.
        fault = job->MarkSending(task);
        if (fault != BulkFault::kNone) break;
        std::optional<RowRun> ran =
            changeAccount ? changeAccount(change, task.row.account, password) : std::nullopt;
        // The command may have let the window be destroyed; then nothing more is touched.
        if (!::IsWindow(Handle())) return;
        RowVerdict verdict;
        if (ran) {
            verdict = JudgeRow(ran->dialogue, ran->reason, password);
        } else {
            verdict = {RowOutcome::kNotSent, ResourceText(IDS_IMPORT_NOT_SENT), true};
        }
        // The verdict is counted and shown even when Finish reports a fault. The loop condition
        // then ends the run.
        fault = job->Finish(task, verdict);
        if (verdict.outcome == RowOutcome::kDone) ++succeeded;
        if (verdict.outcome == RowOutcome::kRefused) ++refusedByServer;
        rows.push_back(
            {task.row.line, task.row.account, RowOutcomeText(task, change, &verdict, {})});
        ShowRunProgress(++handled);
        // A verdict that stops the run ends the loop after this row, with the server's line in the
        // status.
        if (verdict.stopsRun) {
            stoppedWith = ResourceText(IDS_IMPORT_CONNECTION_STOPPED, {verdict.serverLine});
        }
    }
    ShowRunProgress(handled);
    ShowRunning(false);
    busy = false;
    UpdateButtons();
    // The final status shows a fault first, then a stop. Otherwise it gives a summary: succeeded,
    // refused and skipped rows, and the result file's name.
    if (fault != BulkFault::kNone) {
        ShowFault(*job, fault);
    } else if (!stoppedWith.empty()) {
        SetStatus(stoppedWith);
    } else {
        SetStatus(ResourceText(IDS_IMPORT_FINISHED,
                               {std::to_string(succeeded), std::to_string(refusedByServer),
                                std::to_string(skippedRows), job->Setup().resultFile}));
    }
}

bool AccountImportDialog::WaitPaced(std::uint32_t milliseconds) {
    // With 0 milliseconds, the queue is emptied once and the call returns true, unless a stop or
    // close was seen.
    const ULONGLONG due = ::GetTickCount64() + milliseconds;
    for (;;) {
        MSG message;
        while (::PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
            if (message.message == WM_QUIT) {
                ::PostQuitMessage(static_cast<int>(message.wParam));
                return false;
            }
            // Tab, Esc and access keys work in the window meanwhile, as in its own loop.
            if (::IsWindow(Handle()) && ::IsDialogMessageW(Handle(), &message)) continue;
            ::TranslateMessage(&message);
            ::DispatchMessageW(&message);
        }
        // A stop, or a window destroyed by a dispatched message, ends the wait early.
        if (stopRequested || !::IsWindow(Handle())) return false;
        const ULONGLONG now = ::GetTickCount64();
        if (now >= due) return true;
        ::MsgWaitForMultipleObjectsEx(0, nullptr, static_cast<DWORD>(due - now), QS_ALLINPUT,
                                      MWMO_INPUTAVAILABLE);
    }
}

void AccountImportDialog::ShowRunning(bool on) {
    running = on;
    // Cleared both when a run starts and when it ends, so no earlier stop request carries over.
    stopRequested = false;
    ::ShowWindow(Item(IDC_IMPORT_STOP), on ? SW_SHOW : SW_HIDE);
    ::ShowWindow(Item(IDCANCEL), on ? SW_HIDE : SW_SHOW);
    ::EnableWindow(Item(IDC_IMPORT_STOP), TRUE);
    if (on) {
        ::SendMessageW(Handle(), WM_NEXTDLGCTL, reinterpret_cast<WPARAM>(Item(IDC_IMPORT_STOP)),
                       TRUE);
    }
    UpdateButtons();
}

void AccountImportDialog::UpdateButtons() {
    static constexpr int kFields[] = {IDC_IMPORT_ADD,       IDC_IMPORT_RESET,
                                      IDC_IMPORT_FILE,      IDC_IMPORT_FILE_BROWSE,
                                      IDC_IMPORT_RESULT,    IDC_IMPORT_RESULT_BROWSE,
                                      IDC_IMPORT_GENERATED, IDC_IMPORT_GENERATED_BROWSE,
                                      IDC_IMPORT_RATE,      IDC_IMPORT_SKIP,
                                      IDC_IMPORT_CHECK,     IDC_IMPORT_RUN};
    // Every field, 檢查 and 執行 are disabled while busy; 停止 and 關閉 are handled by ShowRunning.
    for (const int id : kFields) ::EnableWindow(Item(id), busy ? FALSE : TRUE);
    // A control that lost its use while it had the focus hands the focus to the list.
    const HWND focus = ::GetFocus();
    // Only the dialog's own direct children are considered.
    if (focus && ::GetParent(focus) == Handle() && !::IsWindowEnabled(focus)) {
        ::SendMessageW(Handle(), WM_NEXTDLGCTL, reinterpret_cast<WPARAM>(listView.Handle()), TRUE);
    }
}

void AccountImportDialog::OnCancel() {
    // While running, Esc and the close box stop before the next command; the window stays so
    // that the user sees where it stopped.
    if (running) {
        // The disabled 停止 shows that the request was taken. Run ends at its next WaitPaced or its
        // next stopRequested check.
        stopRequested = true;
        ::EnableWindow(Item(IDC_IMPORT_STOP), FALSE);
        return;
    }
    // A check waits for the listing; the window closes once it is back.
    if (busy) return;
    // Also reached from the 停止 button, through OnCommand.
    ResizableDialog::OnCancel();
}

void AccountImportDialog::ShowRows() {
    ::SendMessageW(listView.Handle(), LVM_SETITEMCOUNT, rows.size(), 0);
    ::InvalidateRect(listView.Handle(), nullptr, TRUE);
}

void AccountImportDialog::ShowRunProgress(std::size_t handled) {
    ::SendMessageW(listView.Handle(), LVM_SETITEMCOUNT, rows.size(), LVSICF_NOSCROLL);
    if (!rows.empty()) {
        ::SendMessageW(listView.Handle(), LVM_ENSUREVISIBLE, rows.size() - 1, FALSE);
    }
    ::UpdateWindow(listView.Handle());
    ::SendMessageW(Item(IDC_IMPORT_PROGRESS), PBM_SETPOS, handled, 0);
    // The status names the next row: with 3 of 10 handled it shows 4 and 10. Once all are handled,
    // it is left for Run's final text.
    if (handled < runTotal) {
        SetStatus(ResourceText(IDS_IMPORT_RUNNING,
                               {std::to_string(handled + 1), std::to_string(runTotal)}));
    }
}

void AccountImportDialog::GiveRowText(LVITEMW& item) {
    // Requests without a text mask, or for an index outside rows, are left unanswered.
    if (!(item.mask & LVIF_TEXT) || item.iItem < 0 ||
        static_cast<std::size_t>(item.iItem) >= rows.size()) {
        return;
    }
    const ListRow& row = rows[static_cast<std::size_t>(item.iItem)];
    switch (item.iSubItem) {
        case 0:
            cellText = row.line == 0 ? std::wstring() : std::to_wstring(row.line);
            break;
        case 1:
            cellText = win::Widen(VisibleControls(row.account));
            break;
        default:
            cellText = win::Widen(VisibleControls(row.text));
            break;
    }
    // cellText is a member, so the pointer stays valid after return, until the next request.
    item.pszText = cellText.data();
}

// The outcome column fills what the line and account columns leave of the list's width.
void AccountImportDialog::FitColumns() {
    RECT client{};
    ::GetClientRect(listView.Handle(), &client);
    const int used = static_cast<int>(::SendMessageW(listView.Handle(), LVM_GETCOLUMNWIDTH, 0, 0)) +
                     static_cast<int>(::SendMessageW(listView.Handle(), LVM_GETCOLUMNWIDTH, 1, 0));
    // The outcome column keeps at least the account column's width, even when the list is narrower
    // than the three columns.
    const int rest = std::max<int>(client.right - used, kAccountColumnWidth);
    ::SendMessageW(listView.Handle(), LVM_SETCOLUMNWIDTH, 2, rest);
}

void AccountImportDialog::SuggestResultFile() {
    const std::wstring current = FieldText(Handle(), IDC_IMPORT_RESULT);
    // A name the user typed or chose stays.
    if (!current.empty() && current != suggestedResult) return;
    // Clearing the account file makes the suggestion empty and clears the field with it.
    suggestedResult = Beside(FieldText(Handle(), IDC_IMPORT_FILE), kResultSuffix);
    SetItemText(IDC_IMPORT_RESULT, win::Narrow(suggestedResult));
}

void AccountImportDialog::Browse(FileRole role) {
    const int field = role == FileRole::kAccounts ? IDC_IMPORT_FILE
                      : role == FileRole::kResult ? IDC_IMPORT_RESULT
                                                  : IDC_IMPORT_GENERATED;
    const std::wstring chosen =
        chooseFile ? chooseFile(Handle(), role, FieldText(Handle(), field)) : std::wstring();
    // A cancelled picker returns empty and leaves the field as it was.
    if (chosen.empty()) return;
    SetItemText(field, win::Narrow(chosen));
}

bool AccountImportDialog::OnCommand(int id, int notifyCode, HWND control) {
    // Each edit of the account file may update the suggested result file.
    if (id == IDC_IMPORT_FILE && notifyCode == EN_CHANGE) {
        SuggestResultFile();
        return true;
    }
    if (notifyCode == BN_CLICKED) {
        switch (id) {
            case IDC_IMPORT_FILE_BROWSE:
                Browse(FileRole::kAccounts);
                return true;
            case IDC_IMPORT_RESULT_BROWSE:
                Browse(FileRole::kResult);
                return true;
            case IDC_IMPORT_GENERATED_BROWSE:
                Browse(FileRole::kGenerated);
                return true;
            case IDC_IMPORT_CHECK:
                Check();
                return true;
            case IDC_IMPORT_RUN:
                Run();
                return true;
            case IDC_IMPORT_STOP:
                OnCancel();
                return true;
            default:
                break;
        }
    }
    // Enter in a field checks, as the default button; never while a run is in progress.
    if (id == IDOK) {
        // While busy, Enter is swallowed rather than passed to the base.
        if (!busy) Check();
        return true;
    }
    return ResizableDialog::OnCommand(id, notifyCode, control);
}

bool AccountImportDialog::HandleMessage(UINT message, WPARAM wParam, LPARAM lParam,
                                        LRESULT& result) {
    if (message == WM_NOTIFY) {
        auto* header = reinterpret_cast<NMHDR*>(lParam);
        // Only the import list's text requests are answered. Returning false leaves the message to
        // the base as well.
        if (header && header->idFrom == IDC_IMPORT_LIST && header->code == LVN_GETDISPINFOW) {
            GiveRowText(reinterpret_cast<NMLVDISPINFOW*>(lParam)->item);
        }
        return false;
    }
    if (message == WM_HELP) {
        // As the other dialogs: the owner knows each dialog's help page.
        if (const HWND owner = ::GetWindow(Handle(), GW_OWNER)) {
            ::SendMessageW(owner, WM_HELP, wParam, lParam);
        }
        result = TRUE;
        return true;
    }
    if (message == WM_SIZE) {
        // The base's layout moves the controls first; the outcome column is then fitted to the
        // list's new width.
        const bool handled = ResizableDialog::HandleMessage(message, wParam, lParam, result);
        FitColumns();
        return handled;
    }
    return ResizableDialog::HandleMessage(message, wParam, lParam, result);
}

std::wstring ChooseImportFile(HWND owner, AccountImportDialog::FileRole role,
                              const std::wstring& current) {
    win::FileQuestion question;
    // The account file is opened; the result and generated files are asked for as files to save.
    question.saving = role != AccountImportDialog::FileRole::kAccounts;
    question.filterTextId = IDS_IMPORT_FILE_FILTER;
    question.titleTextId =
        role == AccountImportDialog::FileRole::kAccounts ? IDS_IMPORT_CHOOSE_ACCOUNTS
        : role == AccountImportDialog::FileRole::kResult ? IDS_IMPORT_CHOOSE_RESULT
                                                         : IDS_IMPORT_CHOOSE_GENERATED;
    question.defaultExtension = L"csv";
    question.suggestedName = current;
    // A cancelled question gives an empty path, which Browse ignores.
    return win::AskFilePath(owner, question).path;
}

}  // namespace pelorin::dialogs
