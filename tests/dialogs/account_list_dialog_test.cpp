// The account list window on its real template, its listing given by the test: the count, the
// filter as the user types, the sort by a click on the column's title, the selection and the
// export read back.

#include "accounts/account_view.h"
#include "dialog_harness.h"
#include "dialogs/dialog_texts.h"
#include "dialogs/account_list_dialog_win32.h"
#include "resource_ids.h"
#include "support/child_rect.h"
#include "win/text.h"

#include <gtest/gtest.h>

#include <commctrl.h>

#include <filesystem>
#include <functional>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <vector>

namespace pelorin::dialogs {
namespace {

using testing::Click;
using testing::ItemText;

std::filesystem::path TestFile(const std::string& name) {
    return std::filesystem::temp_directory_path() /
           ("pelorin-accounts-" + std::to_string(::GetCurrentProcessId()) + "-" + name);
}

std::string FileBytes(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Characters posted to the control with the focus, as the keyboard sends them.
void Type(HWND dialog, const std::string& utf8) {
    const HWND target = testing::FocusedControl(dialog);
    for (const wchar_t c : win::Widen(utf8)) ::PostMessageW(target, WM_CHAR, c, 1);
    testing::PumpMessages(dialog);
}

class AccountListDialogTest : public testing::OpenDialogTest<AccountListDialog> {
protected:
    void SetUp() override {}
    void Open(std::vector<std::string> accounts) {
        listing = std::move(accounts);
        dialog.listAccounts = [this] {
            ++runs;
            return listing;
        };
        dialog.chooseExportFile = [this](HWND) { return exportTarget; };
        dialog.deleteAccount = [this](const std::string& account) {
            deleted.push_back(account);
            progressShown.push_back(::IsWindowVisible(::GetDlgItem(D(), IDC_ACCOUNT_PROGRESS)) &&
                                    ::IsWindowVisible(::GetDlgItem(D(), IDC_ACCOUNT_STOP)));
            if (duringDelete) duringDelete();
            if (refusedAccount == account) return false;
            if (listing) std::erase(*listing, account);
            return true;
        };
        dialog.setAccountPassword = [this](HWND ownerOfDialog, const std::string& account) {
            passwordAsked.push_back(account);
            passwordDialogOwner = ownerOfDialog;
            return passwordAnswer;
        };
        dialog.serverName = "mail.example";
        OpenDialogTest::Open();
    }
    HWND D() const { return dialog.Handle(); }
    HWND List() const { return ::GetDlgItem(D(), IDC_ACCOUNT_LIST_VIEW); }
    int Rows() const { return static_cast<int>(::SendMessageW(List(), LVM_GETITEMCOUNT, 0, 0)); }
    std::vector<std::string> Shown() const {
        std::vector<std::string> names;
        for (int row = 0; row < Rows(); ++row) {
            wchar_t text[128] = {};
            LVITEMW item{};
            item.pszText = text;
            item.cchTextMax = 128;
            ::SendMessageW(List(), LVM_GETITEMTEXTW, row, reinterpret_cast<LPARAM>(&item));
            names.push_back(win::Narrow(text));
        }
        return names;
    }
    std::string Count() const { return ItemText(D(), IDC_ACCOUNT_COUNT); }
    // A click on the column's title, as the mouse makes it.
    void ClickColumnTitle() {
        const auto header = reinterpret_cast<HWND>(::SendMessageW(List(), LVM_GETHEADER, 0, 0));
        RECT title{};
        ::SendMessageW(header, HDM_GETITEMRECT, 0, reinterpret_cast<LPARAM>(&title));
        const LPARAM at =
            MAKELPARAM((title.left + title.right) / 2, (title.top + title.bottom) / 2);
        ::SendMessageW(header, WM_LBUTTONDOWN, MK_LBUTTON, at);
        ::SendMessageW(header, WM_LBUTTONUP, 0, at);
        testing::PumpMessages(D());
    }
    int SortMark() const {
        const auto header = reinterpret_cast<HWND>(::SendMessageW(List(), LVM_GETHEADER, 0, 0));
        HDITEMW item{};
        item.mask = HDI_FORMAT;
        ::SendMessageW(header, HDM_GETITEMW, 0, reinterpret_cast<LPARAM>(&item));
        return item.fmt & (HDF_SORTUP | HDF_SORTDOWN);
    }
    void Select(std::initializer_list<int> rows) {
        for (const int row : rows) {
            LVITEMW state{};
            state.stateMask = LVIS_SELECTED;
            state.state = LVIS_SELECTED;
            ::SendMessageW(List(), LVM_SETITEMSTATE, row, reinterpret_cast<LPARAM>(&state));
        }
        testing::PumpMessages(D());
    }
    // Only these rows selected, the first with the focus, as a click and Ctrl+clicks leave it.
    void SelectOnly(std::initializer_list<int> rows) {
        LVITEMW none{};
        none.stateMask = LVIS_SELECTED | LVIS_FOCUSED;
        ::SendMessageW(List(), LVM_SETITEMSTATE, static_cast<WPARAM>(-1),
                       reinterpret_cast<LPARAM>(&none));
        Select(rows);
        LVITEMW focused{};
        focused.stateMask = LVIS_FOCUSED;
        focused.state = LVIS_FOCUSED;
        ::SendMessageW(List(), LVM_SETITEMSTATE, *rows.begin(), reinterpret_cast<LPARAM>(&focused));
        testing::PumpMessages(D());
    }
    void FocusList() {
        ::SendMessageW(D(), WM_NEXTDLGCTL, reinterpret_cast<WPARAM>(List()), TRUE);
        testing::PumpMessages(D());
    }
    // A double click with the mouse on the middle of a row.
    void DoubleClickRow(int row) {
        RECT place{};
        place.left = LVIR_LABEL;
        ::SendMessageW(List(), LVM_GETITEMRECT, row, reinterpret_cast<LPARAM>(&place));
        const LPARAM at = MAKELPARAM(place.left + 4, (place.top + place.bottom) / 2);
        for (const UINT message : {WM_LBUTTONDOWN, WM_LBUTTONUP, WM_LBUTTONDBLCLK, WM_LBUTTONUP}) {
            ::SendMessageW(List(), message, message == WM_LBUTTONUP ? 0 : MK_LBUTTON, at);
        }
        testing::PumpMessages(D());
    }
    bool Enabled(int id) const { return ::IsWindowEnabled(::GetDlgItem(D(), id)) != FALSE; }

    std::optional<std::vector<std::string>> listing;
    int runs = 0;
    std::optional<AccountListDialog::ExportTarget> exportTarget;
    std::vector<std::string> deleted;
    // Whether the progress and 停止 were shown while each command ran.
    std::vector<bool> progressShown;
    // What the user does while a delete command runs (the session dispatches messages).
    std::function<void()> duringDelete;
    std::string refusedAccount;
    // The accounts the password dialog was opened for, and what the run gave back.
    std::vector<std::string> passwordAsked;
    HWND passwordDialogOwner = nullptr;
    std::optional<bool> passwordAnswer = true;
};

TEST_F(AccountListDialogTest, ListsOnOpenNarrowsAsTheUserTypesAndSortsByTheTitle) {
    Open({{"carol", "Alice", "bob", "陳小明", "alina", "Malik"}});
    EXPECT_EQ(runs, 1);
    EXPECT_EQ(Shown(),
              (std::vector<std::string>{"Alice", "alina", "bob", "carol", "Malik", "陳小明"}));
    EXPECT_EQ(Count(), "共 6 個帳號");
    EXPECT_EQ(SortMark(), HDF_SORTUP);
    EXPECT_TRUE(testing::CentredOver(D(), owner.Handle()));
    EXPECT_EQ(testing::FocusedControl(D()), ::GetDlgItem(D(), IDC_ACCOUNT_FILTER));
    EXPECT_TRUE(::GetWindowLongW(List(), GWL_STYLE) & LVS_OWNERDATA);
    EXPECT_TRUE(::GetWindowLongW(::GetDlgItem(D(), IDC_ACCOUNT_REFRESH), GWL_STYLE) & BS_OWNERDRAW);

    // Letter by letter: "a" keeps five (ASCII case ignored), "al" three, "ali" all three.
    Type(D(), "A");
    EXPECT_EQ(Count(), "顯示 4 個，共 6 個帳號");
    Type(D(), "l");
    EXPECT_EQ(Shown(), (std::vector<std::string>{"Alice", "alina", "Malik"}));
    Type(D(), "i");
    EXPECT_EQ(Count(), "顯示 3 個，共 6 個帳號");
    EXPECT_FALSE(
        testing::SaveWindowScreenshot(D(), testing::kScreenshotFolder, "account_list_filtered")
            .empty());

    ClickColumnTitle();
    EXPECT_EQ(Shown(), (std::vector<std::string>{"Malik", "alina", "Alice"}));
    EXPECT_EQ(SortMark(), HDF_SORTDOWN);

    // 重新整理 lists again; the filter and the order stay.
    listing = {{"Alibaba", "zed"}};
    Click(D(), IDC_ACCOUNT_REFRESH);
    EXPECT_EQ(runs, 2);
    EXPECT_EQ(Shown(), (std::vector<std::string>{"Alibaba"}));
    EXPECT_EQ(Count(), "顯示 1 個，共 2 個帳號");

    // A run that did not complete empties the list and says so; nothing to export.
    listing.reset();
    Click(D(), IDC_ACCOUNT_REFRESH);
    EXPECT_EQ(Rows(), 0);
    EXPECT_EQ(Count(), "未取得帳號清單。");
    EXPECT_FALSE(Enabled(IDC_ACCOUNT_EXPORT));
    EXPECT_TRUE(Enabled(IDC_ACCOUNT_REFRESH));
}

TEST_F(AccountListDialogTest, SelectsSeveralAndExportsWhatTheFilterShowsAsCsvOrText) {
    Open({{"alice", "o,neil", "bob", "王\"大\"", "al"}});
    Select({0, 2});
    EXPECT_EQ(dialog.SelectedNames(), (std::vector<std::string>{"al", "bob"}));

    // The whole list as CSV, read back as a spreadsheet would.
    const std::filesystem::path csv = TestFile("all.csv");
    exportTarget = AccountListDialog::ExportTarget{csv.wstring(), accounts::ExportFormat::kCsv};
    Click(D(), IDC_ACCOUNT_EXPORT);
    EXPECT_EQ(FileBytes(csv),
              "\xEF\xBB\xBF"
              "account\r\nal\r\nalice\r\nbob\r\n\"o,neil\"\r\n\"王\"\"大\"\"\"\r\n");

    // Filtered, as text: only what is shown, in the order shown. Alt+F goes back to the filter.
    ::PostMessageW(testing::FocusedControl(D()), WM_SYSCHAR, L'f', 0x20000001);
    testing::PumpMessages(D());
    Type(D(), "o");
    const std::filesystem::path text = TestFile("filtered.txt");
    exportTarget =
        AccountListDialog::ExportTarget{text.wstring(), accounts::ExportFormat::kPlainText};
    Click(D(), IDC_ACCOUNT_EXPORT);
    EXPECT_EQ(FileBytes(text), "bob\r\no,neil\r\n");

    // Cancelled in the save dialog: nothing written.
    std::filesystem::remove(text);
    exportTarget.reset();
    Click(D(), IDC_ACCOUNT_EXPORT);
    EXPECT_FALSE(std::filesystem::exists(text));
    EXPECT_TRUE(watcher.Seen().empty());

    // A file that cannot be written is named in a warning.
    exportTarget = AccountListDialog::ExportTarget{(TestFile("missing-folder") / "x.csv").wstring(),
                                                   accounts::ExportFormat::kCsv};
    Click(D(), IDC_ACCOUNT_EXPORT);
    ASSERT_EQ(watcher.Seen().size(), 1u);
    EXPECT_NE(watcher.Seen()[0].text.find("無法寫入檔案"), std::string::npos);
    std::filesystem::remove(csv);
}

TEST_F(AccountListDialogTest, TheListGrowsWithTheWindowAndTheCountStaysUnderIt) {
    Open({{"alice"}});
    const RECT list = testing::ChildRect(List());
    const RECT count = testing::ChildRect(::GetDlgItem(D(), IDC_ACCOUNT_COUNT));
    const RECT refresh = testing::ChildRect(::GetDlgItem(D(), IDC_ACCOUNT_REFRESH));
    RECT window{};
    ::GetWindowRect(D(), &window);
    ::SetWindowPos(D(), nullptr, 0, 0, window.right - window.left + 80,
                   window.bottom - window.top + 60, SWP_NOMOVE | SWP_NOZORDER);
    testing::PumpMessages(D());
    EXPECT_EQ(testing::ChildRect(List()).right, list.right + 80);
    EXPECT_EQ(testing::ChildRect(List()).bottom, list.bottom + 60);
    EXPECT_EQ(testing::ChildRect(::GetDlgItem(D(), IDC_ACCOUNT_COUNT)).top, count.top + 60);
    EXPECT_EQ(testing::ChildRect(::GetDlgItem(D(), IDC_ACCOUNT_REFRESH)).left, refresh.left + 80);
    // The one column fills the wider list.
    RECT client{};
    ::GetClientRect(List(), &client);
    EXPECT_GE(::SendMessageW(List(), LVM_GETCOLUMNWIDTH, 0, 0), client.right - 2);
}

TEST_F(AccountListDialogTest, DeletesTheSelectionOneCommandAfterAnotherAfterOneConfirmation) {
    Open({{"anna", "bert", "cora", "dirk", "emil"}});
    EXPECT_FALSE(Enabled(IDC_ACCOUNT_DELETE)) << "nothing selected";
    Select({1, 2});
    ASSERT_TRUE(Enabled(IDC_ACCOUNT_DELETE));
    Click(D(), IDC_ACCOUNT_DELETE);
    ASSERT_EQ(watcher.Seen().size(), 1u);
    EXPECT_EQ(watcher.Seen()[0].text, "確定要從伺服器 mail.example 刪除選取的 2 個帳號嗎？");
    EXPECT_EQ(deleted, (std::vector<std::string>{"bert", "cora"}));
    EXPECT_EQ(progressShown, (std::vector<bool>{true, true}));
    // Listed again afterwards; the progress and 停止 gone, 關閉 back.
    EXPECT_EQ(runs, 2);
    EXPECT_EQ(Shown(), (std::vector<std::string>{"anna", "dirk", "emil"}));
    EXPECT_FALSE(::IsWindowVisible(::GetDlgItem(D(), IDC_ACCOUNT_PROGRESS)));
    EXPECT_TRUE(::IsWindowVisible(::GetDlgItem(D(), IDCANCEL)));

    // One account: the confirmation names it.
    watcher.Forget();
    deleted.clear();
    Select({0});
    Click(D(), IDC_ACCOUNT_DELETE);
    ASSERT_EQ(watcher.Seen().size(), 1u);
    EXPECT_EQ(watcher.Seen()[0].text, "確定要從伺服器 mail.example 刪除帳號「anna」嗎？");
    EXPECT_EQ(deleted, std::vector<std::string>{"anna"});
}

TEST_F(AccountListDialogTest, StopAFailedCommandOrCancelLeaveTheRestAsTheyAre) {
    Open({{"anna", "bert", "cora", "dirk"}});
    const HWND dialogWindow = D();
    // 停止 clicked while the first command runs: no second one starts.
    duringDelete = [dialogWindow] { Click(dialogWindow, IDC_ACCOUNT_STOP); };
    Select({0, 1, 2});
    Click(D(), IDC_ACCOUNT_DELETE);
    EXPECT_EQ(deleted, std::vector<std::string>{"anna"});
    EXPECT_EQ(Shown(), (std::vector<std::string>{"bert", "cora", "dirk"}));
    EXPECT_FALSE(dialog.EndedWith().has_value()) << "停止 leaves the window open";

    // A command the server refuses stops those after it.
    duringDelete = nullptr;
    deleted.clear();
    refusedAccount = "bert";
    Select({0, 1, 2});
    Click(D(), IDC_ACCOUNT_DELETE);
    EXPECT_EQ(deleted, std::vector<std::string>{"bert"});
    EXPECT_EQ(Shown(), (std::vector<std::string>{"bert", "cora", "dirk"}));

    // Cancel in the confirmation deletes nothing.
    deleted.clear();
    const std::wstring caption = win::Widen(kApplicationTitle);
    watcher.IgnoreCaption(caption);
    Select({2});
    EXPECT_TRUE(testing::AnswerDialog(
        caption, [](HWND box) { ::PostMessageW(box, WM_COMMAND, IDCANCEL, 0); },
        [&] { Click(D(), IDC_ACCOUNT_DELETE); }));
    EXPECT_TRUE(deleted.empty());
}

TEST_F(AccountListDialogTest, SetsThePasswordOfTheOneSelectedAccountAndListsAgainWithItKept) {
    Open({{"anna", "bert", "cora", "dirk"}});
    EXPECT_FALSE(Enabled(IDC_ACCOUNT_SET_PASSWORD)) << "nothing selected";
    SelectOnly({1, 2});
    EXPECT_FALSE(Enabled(IDC_ACCOUNT_SET_PASSWORD)) << "several selected";
    EXPECT_TRUE(Enabled(IDC_ACCOUNT_DELETE));
    // Enter on a list of several selected does nothing either, and keeps the window open.
    FocusList();
    testing::PressKey(D(), VK_RETURN);
    EXPECT_TRUE(passwordAsked.empty());
    EXPECT_FALSE(dialog.EndedWith().has_value());

    // The button: the dialog is the list window's, for the one account; the list is listed
    // again and the account stays selected.
    SelectOnly({1});
    ASSERT_TRUE(Enabled(IDC_ACCOUNT_SET_PASSWORD));
    Click(D(), IDC_ACCOUNT_SET_PASSWORD);
    EXPECT_EQ(passwordAsked, std::vector<std::string>{"bert"});
    EXPECT_EQ(passwordDialogOwner, D());
    EXPECT_EQ(runs, 2);
    EXPECT_EQ(dialog.SelectedNames(), std::vector<std::string>{"bert"});

    // Enter on the row, a double click and the context menu's item do the same; a run the
    // server refused lists again too.
    passwordAnswer = false;
    FocusList();
    testing::PressKey(D(), VK_RETURN);
    EXPECT_EQ(runs, 3);
    EXPECT_FALSE(dialog.EndedWith().has_value());
    SelectOnly({3});
    DoubleClickRow(3);
    ::SendMessageW(D(), WM_COMMAND, IDM_ACCOUNT_SET_PASSWORD, 0);
    EXPECT_EQ(passwordAsked, (std::vector<std::string>{"bert", "bert", "dirk", "dirk"}));
    EXPECT_EQ(runs, 5);

    // Cancelled in the dialog (or refused while busy): nothing sent, nothing listed again.
    passwordAnswer.reset();
    Click(D(), IDC_ACCOUNT_SET_PASSWORD);
    EXPECT_EQ(passwordAsked.size(), 5u);
    EXPECT_EQ(runs, 5);
    EXPECT_EQ(dialog.SelectedNames(), std::vector<std::string>{"dirk"});

    // The filtered row is found again after the listing.
    ::SendMessageW(D(), WM_NEXTDLGCTL, reinterpret_cast<WPARAM>(::GetDlgItem(D(), IDC_ACCOUNT_FILTER)),
                   TRUE);
    Type(D(), "c");
    SelectOnly({0});
    passwordAnswer = true;
    Click(D(), IDC_ACCOUNT_SET_PASSWORD);
    EXPECT_EQ(passwordAsked.back(), "cora");
    EXPECT_EQ(dialog.SelectedNames(), std::vector<std::string>{"cora"});
}

TEST_F(AccountListDialogTest, EnterInTheFilterGoesToTheListAndDeleteOnTheListAsksToDelete) {
    Open(std::vector<std::string>{"anna", "bert"});
    ASSERT_EQ(testing::FocusedControl(D()), ::GetDlgItem(D(), IDC_ACCOUNT_FILTER));
    testing::PressKey(D(), VK_RETURN);
    EXPECT_EQ(testing::FocusedControl(D()), List());
    EXPECT_FALSE(dialog.EndedWith().has_value());

    // The context menu's item and the Delete key both go through the one confirmation.
    SelectOnly({0});
    ::SendMessageW(D(), WM_COMMAND, IDM_ACCOUNT_DELETE, 0);
    testing::PumpMessages(D());
    ASSERT_EQ(watcher.Seen().size(), 1u);
    EXPECT_EQ(watcher.Seen()[0].text, "確定要從伺服器 mail.example 刪除帳號「anna」嗎？");
    SelectOnly({0});
    FocusList();
    testing::PressKey(D(), VK_DELETE);
    ASSERT_EQ(watcher.Seen().size(), 2u);
    EXPECT_EQ(watcher.Seen()[1].text, "確定要從伺服器 mail.example 刪除帳號「bert」嗎？");
    EXPECT_EQ(deleted, (std::vector<std::string>{"anna", "bert"}));
}

}  // namespace
}  // namespace pelorin::dialogs
