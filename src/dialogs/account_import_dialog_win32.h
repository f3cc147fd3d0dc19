#pragma once

#include "accounts/bulk_job.h"
#include "accounts/bulk_pacing.h"
#include "controls/icon_button_win32.h"
#include "controls/resizable_dialog_win32.h"
#include "win/control.h"

#include <windows.h>
#include <commctrl.h>

#include <array>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace pelorin::dialogs {

// "匯入帳號": accounts added, or given new passwords, from a CSV file ("account,password").
// 檢查 reads the file and one listing of the server and lists every refused row with its line;
// 執行 checks again and, unless a row is refused and skipping was not chosen, sends one command
// a row at the pace asked for, each row's outcome in the list and in the result file, with a
// progress bar and 停止 (or Esc) before the next command. The same result file given again
// resumes without sending any row twice (accounts/bulk_job.h).
class AccountImportDialog : public controls::ResizableDialog {
public:
    AccountImportDialog();

    // Runs the list command: the accounts its reply named, or nothing when it did not complete
    // (the pane tells why). Set by the caller.
    std::function<std::optional<std::vector<std::string>>()> listAccounts;
    // One row's command (AUSR or EUSR by `change`): what its dialogue came to, or nothing when
    // it never went out (the password prompt cancelled, another run busy). Set by the caller.
    struct RowRun {
        RowDialogue dialogue;
        std::string reason;  // why it did not complete; empty when it did
    };
    std::function<std::optional<RowRun>(BulkChange change, const std::string& account,
                                        const std::string& password)>
        changeAccount;
    // The password policy in force, read at each check.
    std::function<PasswordPolicy()> passwordPolicy = [] { return PasswordPolicy{}; };
    // Where generated passwords come from: the system's secure source unless a test says.
    RandomSource random;

    // The 瀏覽 buttons' file dialog (open for the account file, save for the others); tests put
    // their own here. Empty when the user cancelled.
    enum class FileRole { kAccounts, kResult, kGenerated };
    std::function<std::wstring(HWND owner, FileRole role, const std::wstring& current)> chooseFile;

    // One line of the list: a refusal of the check, or a row's outcome in a run.
    struct ListRow {
        std::size_t line = 0;  // in the account file; 0 for the file as a whole
        std::string account;
        std::string text;
    };
    const std::vector<ListRow>& Rows() const { return rows; }
    std::string StatusText() const;

    // 檢查: true when the run may send (nothing refused, or refused rows are skipped).
    bool Check();
    // 執行.
    void Run();

protected:
    bool OnInitDialog() override;
    bool OnCommand(int id, int notifyCode, HWND control) override;
    bool HandleMessage(UINT message, WPARAM wParam, LPARAM lParam, LRESULT& result) override;
    const controls::LayoutEntry* GetLayoutTable() const override;
    void OnCancel() override;

private:
    // The fields as a job's setup; nothing (the user told why) when one is missing or wrong.
    std::optional<BulkJobSetup> ReadFields();
    // The check behind 檢查 and 執行: a job ready to start, or null. Marks the window busy
    // once the fields are read.
    std::unique_ptr<BulkJob> Prepare();
    void ShowFault(const BulkJob& job, BulkFault fault);
    void ShowRows();
    // During a run: the rows added since it was last shown, the progress at `handled` rows
    // and the row being handled.
    void ShowRunProgress(std::size_t handled);
    void SetStatus(const std::string& text);
    void UpdateButtons();
    void ShowRunning(bool on);
    // Waits for the pace, the window answering meanwhile; false when 停止 came first.
    bool WaitPaced(std::uint32_t milliseconds);
    void Browse(FileRole role);
    // The result file beside the account file, while the user has not chosen another.
    void SuggestResultFile();
    void FitColumns();
    void GiveRowText(LVITEMW& item);
    static std::string RowOutcomeText(const BulkRowTask& task, BulkChange change,
                                      const RowVerdict* verdict, const std::string& skipReason);

    win::Control listView;
    std::array<controls::IconButton, 7> buttons;
    std::vector<ListRow> rows;
    std::string status;
    std::wstring suggestedResult;
    // Commands a second, from the field at the last check.
    unsigned rate = kDefaultBulkRate;
    // The rows of the run in progress.
    std::size_t runTotal = 0;
    bool busy = false;
    bool running = false;
    bool stopRequested = false;
    // The text handed to the list for the cell it draws; it must outlive the notification.
    std::wstring cellText;
};

// The standard open or save dialog for the import's files.
std::wstring ChooseImportFile(HWND owner, AccountImportDialog::FileRole role,
                              const std::wstring& current);

// Why a row is refused, in the window's words.
std::string AccountRefusalText(const RowProblem& problem, const PasswordPolicy& policy);

}  // namespace pelorin::dialogs
