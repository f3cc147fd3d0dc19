// The import window on its real template, with the listing and the commands given by the test:
// the check's refusals by line, the run with its progress and outcomes, the stop before the
// next command, the resume from the same result file, and the generated passwords' file.

#include "dialog_harness.h"
#include "accounts/locked_file.h"
#include "dialogs/account_import_dialog_win32.h"
#include "resource_ids.h"
#include "support/child_rect.h"
#include "win/text.h"

#include <gtest/gtest.h>

#include <commctrl.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace pelorin::dialogs {
namespace {

using testing::Click;
using testing::ItemText;

// Each test gets an empty per-process folder and callbacks whose answers the test controls.
// onServer is the server's account set, sent and passwords record each command, and
// refusedByServer names an account answered with 550.
class AccountImportDialogTest : public testing::OpenDialogTest<AccountImportDialog> {
protected:
    void SetUp() override {
        // The process id in the name keeps concurrent test processes apart; remove_all first
        // clears what an interrupted earlier run left.
        folder = std::filesystem::temp_directory_path() /
                 ("pelorin-import-" + std::to_string(::GetCurrentProcessId()));
        std::filesystem::remove_all(folder);
        std::filesystem::create_directories(folder);
    }
    void TearDown() override { std::filesystem::remove_all(folder); }

    // Order matters. The callbacks are installed before the window opens. Browse then makes
    // chooseFile pick staff.csv, which also fills the suggested result path beside it. The rate is
    // set last.
    void Open(const std::string& accountFile) {
        // Binary mode writes line ends as given: the first test uses \r\n and the others \n, so
        // both kinds must be read.
        std::ofstream(folder / "staff.csv", std::ios::binary) << accountFile;
        dialog.listAccounts = [this]() -> std::optional<std::vector<std::string>> {
            // Counts listings, so tests can tell that the check lists once and a refused rate
            // lists never.
            ++listings;
            return std::vector<std::string>(onServer.begin(), onServer.end());
        };
        // Called once per command. It records the account, its password, and whether progress and
        // 停止 were shown with Cancel hidden. duringCommand may then act mid-command, and an added
        // account joins onServer so a later listing sees it.
        dialog.changeAccount =
            [this](BulkChange change, const std::string& account,
                   const std::string& password) -> std::optional<AccountImportDialog::RowRun> {
            sent.push_back(account);
            passwords[account] = password;
            progressShown.push_back(::IsWindowVisible(::GetDlgItem(D(), IDC_IMPORT_PROGRESS)) &&
                                    ::IsWindowVisible(::GetDlgItem(D(), IDC_IMPORT_STOP)) &&
                                    !::IsWindowVisible(::GetDlgItem(D(), IDCANCEL)));
            if (duringCommand) duringCommand(account);
            AccountImportDialog::RowRun run;
            // Every answer marks the command as sent; refusedByServer gets 550 and any other
            // account 250.
            run.dialogue.commandSent = true;
            if (account == refusedByServer) {
                run.dialogue.commandReplyCode = 550;
                run.dialogue.commandReply = "550 mailbox name not allowed";
            } else {
                run.dialogue.commandReplyCode = 250;
                run.dialogue.commandReply = "250 OK";
                if (change == BulkChange::kAdd) onServer.insert(account);
            }
            return run;
        };
        // Only the accounts role gets a path; any other role gets an empty string.
        dialog.chooseFile = [this](HWND, AccountImportDialog::FileRole role, const std::wstring&) {
            return role == AccountImportDialog::FileRole::kAccounts
                       ? (folder / "staff.csv").wstring()
                       : std::wstring();
        };
        OpenDialogTest::Open();
        Click(D(), IDC_IMPORT_FILE_BROWSE);
        // 1000 is the top of the range the rate warning names (1 to 1000), which keeps waits
        // between commands short.
        testing::SetItemText(D(), IDC_IMPORT_RATE, "1000");
    }
    HWND D() const { return dialog.Handle(); }
    // Each dialog row is rendered as "line account text", for example "3 taken 伺服器已有這個帳號".
    std::vector<std::string> Shown() const {
        std::vector<std::string> lines;
        for (const AccountImportDialog::ListRow& row : dialog.Rows()) {
            lines.push_back(std::to_string(row.line) + " " + row.account + " " + row.text);
        }
        return lines;
    }
    std::string FileText(const std::string& name) const {
        std::ifstream in(folder / name, std::ios::binary);
        return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    }
    int ProgressPosition() const {
        return static_cast<int>(
            ::SendMessageW(::GetDlgItem(D(), IDC_IMPORT_PROGRESS), PBM_GETPOS, 0, 0));
    }

    std::filesystem::path folder;
    std::set<std::string> onServer;
    int listings = 0;
    std::vector<std::string> sent;
    std::map<std::string, std::string> passwords;
    std::vector<bool> progressShown;
    // Runs inside each command while the window is busy; the stop test uses it to click 停止.
    std::function<void(const std::string&)> duringCommand;
    std::string refusedByServer;
};

// File lines: header 1, alice 2, taken 3 (already on the server), alice 4 (repeat of 2), the
// escaped-byte name 5, bob 6. Refusals are reported by these file line numbers.
TEST_F(AccountImportDialogTest, TheCheckListsEveryRefusalByLineAndNothingIsSentUnlessSkipped) {
    onServer = {"taken"};
    Open(
        "account,password\r\nalice,Pw-1\r\ntaken,Pw-2\r\nalice,Pw-3\r\n\xF0\x9F\x98\x80,Pw-4\r\n"
        "bob,Pw-5\r\n");
    EXPECT_TRUE(testing::CentredOver(D(), owner.Handle()));
    EXPECT_TRUE(::GetWindowLongW(::GetDlgItem(D(), IDC_IMPORT_CHECK), GWL_STYLE) & BS_OWNERDRAW);
    EXPECT_TRUE(::GetWindowLongW(::GetDlgItem(D(), IDC_IMPORT_LIST), GWL_STYLE) & LVS_OWNERDATA);
    // The result file is suggested beside the account file.
    EXPECT_EQ(ItemText(D(), IDC_IMPORT_RESULT), (folder / "staff-result.csv").string());
    EXPECT_EQ(ItemText(D(), IDC_IMPORT_RATE), "1000");

    Click(D(), IDC_IMPORT_CHECK);
    EXPECT_EQ(listings, 1);
    EXPECT_EQ(Shown(),
              (std::vector<std::string>{"3 taken 伺服器已有這個帳號", "4 alice 與第 2 行重複",
                                        "5 \xF0\x9F\x98\x80 帳號名稱無法以 Big5 傳送"}));
    EXPECT_EQ(dialog.StatusText(),
              "5 列中有 3 列被拒（見清單）。有被拒的列時不送出任何指令，除非勾選略過被拒的列。");
    testing::SaveWindowScreenshot(D(), testing::kScreenshotFolder, "account_import_refused");

    // With refused rows and the skip box clear, the run sends nothing and does not even create the
    // result file.
    Click(D(), IDC_IMPORT_RUN);
    EXPECT_TRUE(sent.empty());
    EXPECT_FALSE(std::filesystem::exists(folder / "staff-result.csv"));

    ::CheckDlgButton(D(), IDC_IMPORT_SKIP, BST_CHECKED);
    // With skip checked only the two accepted rows are sent, and progress was visible during each.
    Click(D(), IDC_IMPORT_RUN);
    EXPECT_EQ(sent, (std::vector<std::string>{"alice", "bob"}));
    EXPECT_EQ(progressShown, (std::vector<bool>{true, true}));
    EXPECT_EQ(Shown(), (std::vector<std::string>{
                           "2 alice 已新增", "3 taken 略過：伺服器已有這個帳號",
                           "4 alice 略過：與第 2 行重複",
                           "5 \xF0\x9F\x98\x80 略過：帳號名稱無法以 Big5 傳送", "6 bob 已新增"}));
    // The progress counts all five data rows, skipped ones included.
    EXPECT_EQ(ProgressPosition(), 5);
    EXPECT_EQ(dialog.StatusText(), "完成：2 列成功，0 列被伺服器拒絕，3 列略過。結果檔：" +
                                       (folder / "staff-result.csv").string());
    EXPECT_TRUE(::IsWindowVisible(::GetDlgItem(D(), IDCANCEL)));
    // Only sent rows reach the result file, each with a "sending" line before its command and a
    // "done" line carrying the server's reply.
    EXPECT_EQ(FileText("staff-result.csv"),
              "row,account,outcome,server_line\r\n2,alice,sending,AUSR\r\n2,alice,done,250 OK\r\n"
              "6,bob,sending,AUSR\r\n6,bob,done,250 OK\r\n");
}

TEST_F(AccountImportDialogTest, StopComesBeforeTheNextCommandAndTheSameResultFileResumes) {
    Open("account,password\nanna,Pw-1\nbert,Pw-2\ncora,Pw-3\ndirk,Pw-4\n");
    const HWND window = D();
    // 停止 is clicked from inside bert's command, so bert completes and the stop is seen before
    // cora's command.
    duringCommand = [window](const std::string& account) {
        if (account == "bert") Click(window, IDC_IMPORT_STOP);
    };
    Click(D(), IDC_IMPORT_RUN);
    EXPECT_EQ(sent, (std::vector<std::string>{"anna", "bert"}));
    EXPECT_EQ(dialog.StatusText(),
              "已在下一個指令前停止。以同一個結果檔再執行即可接續，不會重複送出。");
    EXPECT_FALSE(dialog.EndedWith().has_value()) << "停止 leaves the window open";

    // Resumed: only the rows never sent go out; cora is refused by the server.
    duringCommand = nullptr;
    // The second run reads the same result file. anna and bert, done there, show as done before
    // and are not sent again; cora gets 550.
    refusedByServer = "cora";
    sent.clear();
    Click(D(), IDC_IMPORT_RUN);
    EXPECT_EQ(sent, (std::vector<std::string>{"cora", "dirk"}));
    EXPECT_EQ(Shown(), (std::vector<std::string>{"2 anna 先前已完成", "3 bert 先前已完成",
                                                 "4 cora 伺服器拒絕：550 mailbox name not allowed",
                                                 "5 dirk 已新增"}));

    // A third run sends nothing; the refused row is not tried again.
    sent.clear();
    // A row the server refused is not tried again. rfind(text, 0) == 0 checks that the status
    // begins with the counts.
    Click(D(), IDC_IMPORT_RUN);
    EXPECT_TRUE(sent.empty());
    EXPECT_EQ(dialog.StatusText().rfind("完成：3 列成功，1 列被伺服器拒絕，0 列略過。", 0), 0u);
}

TEST_F(AccountImportDialogTest, AResumeSettlingManyRowsDoneBeforeAnswersStopAndGoesOnLater) {
    // Rows done in an earlier run need no command, so no pace wait comes between them.
    constexpr std::size_t kDoneBefore = 3000;
    std::string accounts = "account,password\n";
    std::string result = "row,account,outcome,server_line\r\n";
    for (std::size_t i = 0; i < kDoneBefore; ++i) {
        const std::string name = "done" + std::to_string(i);
        accounts += name + ",Pw-1\n";
        result += std::to_string(i + 2) + "," + name + ",done,250 OK\r\n";
    }
    accounts += "last,Pw-2\n";
    // The result file exists before Open, so the suggested result path names it and the run
    // resumes from it.
    std::ofstream(folder / "staff-result.csv", std::ios::binary) << result;
    Open(accounts);
    // 停止 is clicked while the run prepares: the listing is its last step before the rows.
    const HWND window = D();
    const auto list = dialog.listAccounts;
    // PostMessage queues the stop click rather than handling it at once. The window sees it only
    // when it next dispatches messages, after the listing has returned and settling has begun.
    dialog.listAccounts = [window, list] {
        ::PostMessageW(window, WM_COMMAND, MAKEWPARAM(IDC_IMPORT_STOP, BN_CLICKED),
                       reinterpret_cast<LPARAM>(::GetDlgItem(window, IDC_IMPORT_STOP)));
        return list();
    };
    Click(D(), IDC_IMPORT_RUN);
    EXPECT_TRUE(sent.empty());
    EXPECT_EQ(dialog.StatusText(),
              "已在下一個指令前停止。以同一個結果檔再執行即可接續，不會重複送出。");
    // Fewer than 1500 rows settled shows the stop was taken during settling, not after all 3000.
    EXPECT_LT(dialog.Rows().size(), kDoneBefore / 2) << "停止 waited for the settling to end";
    EXPECT_FALSE(dialog.EndedWith().has_value());

    // Run again: every row done before is settled once more, then the last goes out.
    dialog.listAccounts = list;
    Click(D(), IDC_IMPORT_RUN);
    EXPECT_EQ(sent, std::vector<std::string>{"last"});
    EXPECT_EQ(dialog.Rows().size(), kDoneBefore + 1);
    EXPECT_EQ(ProgressPosition(), static_cast<int>(kDoneBefore + 1));
    EXPECT_EQ(Shown().back(), std::to_string(kDoneBefore + 2) + " last 已新增");
}

TEST_F(AccountImportDialogTest, EmptyPasswordsAreGeneratedIntoTheirFileAndShownNowhere) {
    onServer = {"anna", "bert"};
    Open("account,password\nanna,\nbert,\n");
    ::CheckRadioButton(D(), IDC_IMPORT_ADD, IDC_IMPORT_RESET, IDC_IMPORT_RESET);
    // Reset mode is chosen and both accounts are on the server. Their empty passwords are
    // generated, and the generated file is suggested beside the account file.
    Click(D(), IDC_IMPORT_RUN);
    EXPECT_EQ(ItemText(D(), IDC_IMPORT_GENERATED), (folder / "staff-passwords.csv").string());
    ASSERT_EQ(sent, (std::vector<std::string>{"anna", "bert"}));
    EXPECT_EQ(Shown(), (std::vector<std::string>{"2 anna 已設定密碼", "3 bert 已設定密碼"}));
    // The generated file holds exactly the passwords given to changeAccount, one line per account,
    // ended by \r\n.
    EXPECT_EQ(FileText("staff-passwords.csv"), "account,password\r\nanna," + passwords["anna"] +
                                                   "\r\nbert," + passwords["bert"] + "\r\n");
    EXPECT_GE(passwords["anna"].size(), 16u);
    // The generated password appears in neither the result file nor the status text.
    EXPECT_EQ(FileText("staff-result.csv").find(passwords["anna"]), std::string::npos);
    EXPECT_EQ(dialog.StatusText().find(passwords["anna"]), std::string::npos);

    // Another run with another result file never writes into the file that is there.
    testing::SetItemText(D(), IDC_IMPORT_RESULT, (folder / "again.csv").string());
    // The result path is now again.csv, but staff-passwords.csv from the first run still exists,
    // so the run is refused before any command.
    sent.clear();
    Click(D(), IDC_IMPORT_RUN);
    EXPECT_TRUE(sent.empty());
    EXPECT_EQ(dialog.StatusText(), "產生的密碼檔 " + (folder / "staff-passwords.csv").string() +
                                       " 已經存在；新的執行不寫入既有的檔案。");
}

// pelorin-admin, or another import window, running with the same result file.
TEST_F(AccountImportDialogTest, AResultFileAnotherRunHoldsIsRefusedBeforeAnyRow) {
    Open("account,password\nanna,Pw-1\n");
    const std::string result = (folder / "staff-result.csv").string();
    FileProblem problem;
    // The test holds the result file through LockedFile as another run would, so the window
    // refuses before any row. Once reset releases it, the same file works.
    std::unique_ptr<LockedFile> other = LockedFile::Open(result, problem);
    ASSERT_TRUE(other) << problem.detail;
    Click(D(), IDC_IMPORT_RUN);
    EXPECT_TRUE(sent.empty());
    EXPECT_EQ(dialog.StatusText(),
              "結果檔 " + result +
                  " 正由另一個執行使用中；未送出任何指令。請待該執行結束，或另選結果檔。");
    // Once that run is over, the same file is this window's.
    other.reset();
    Click(D(), IDC_IMPORT_RUN);
    EXPECT_EQ(sent, (std::vector<std::string>{"anna"}));
}

TEST_F(AccountImportDialogTest, FieldsThatCannotBeUsedAreRefusedAndTheListGrowsWithTheWindow) {
    Open("account,password\nanna,Pw-1\n");
    // 0 is outside 1 to 1000, so the check warns, puts the focus in the rate box and lists
    // nothing.
    testing::SetItemText(D(), IDC_IMPORT_RATE, "0");
    Click(D(), IDC_IMPORT_CHECK);
    ASSERT_EQ(watcher.Seen().size(), 1u);
    EXPECT_EQ(watcher.Seen()[0].text, "每秒指令數請輸入 1 到 1000 的整數。");
    EXPECT_EQ(testing::FocusedControl(D()), ::GetDlgItem(D(), IDC_IMPORT_RATE));
    EXPECT_EQ(listings, 0);

    const HWND list = ::GetDlgItem(D(), IDC_IMPORT_LIST);
    const RECT before = testing::ChildRect(list);
    const RECT status = testing::ChildRect(::GetDlgItem(D(), IDC_IMPORT_STATUS));
    const RECT check = testing::ChildRect(::GetDlgItem(D(), IDC_IMPORT_CHECK));
    RECT window{};
    ::GetWindowRect(D(), &window);
    ::SetWindowPos(D(), nullptr, 0, 0, window.right - window.left + 100,
                   window.bottom - window.top + 70, SWP_NOMOVE | SWP_NOZORDER);
    // Pumping lets the resize be handled before the rectangles are read. Then the list stretches
    // by 100 and 70, the status moves down 70 and the check button moves right 100.
    testing::PumpMessages(D());
    EXPECT_EQ(testing::ChildRect(list).right, before.right + 100);
    EXPECT_EQ(testing::ChildRect(list).bottom, before.bottom + 70);
    EXPECT_EQ(testing::ChildRect(::GetDlgItem(D(), IDC_IMPORT_STATUS)).top, status.top + 70);
    EXPECT_EQ(testing::ChildRect(::GetDlgItem(D(), IDC_IMPORT_CHECK)).left, check.left + 100);
}

}  // namespace
}  // namespace pelorin::dialogs
