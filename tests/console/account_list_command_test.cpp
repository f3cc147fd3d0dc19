// The account list window reached from the console's system menu, listing through the console's
// command runner against a scripted server on loopback: the accounts of the list reply, the
// filter narrowing the count, the export through the save dialog read back, the password prompt.
// The import window's series of commands against the tray menu's 伺服器清單 and 結束.

#include "console/console_dialog_win32.h"
#include "console_test_support.h"
#include "core/cp950.h"
#include "protocol/admin_session.h"
#include "protocol/base64_codec.h"
#include "resources/resource_ids.h"
#include "support/script_server.h"
#include "support/sockets_environment.h"
#include "win/text.h"
#include "win/window_text.h"

#include <gtest/gtest.h>

#include <winsock2.h>
#include <windows.h>
#include <commctrl.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace pelorin {
namespace {

using testing::PrivateSettingsKey;
using testing::PumpMessages;
using testing::ScriptServer;

const auto* const winsock = ::testing::AddGlobalTestEnvironment(new testing::SocketsEnvironment);

constexpr wchar_t kListCaption[] = L"帳號清單";
constexpr wchar_t kExportCaption[] = L"匯出帳號清單";
constexpr wchar_t kPromptCaption[] = L"管理者密碼";
constexpr wchar_t kPasswordCaption[] = L"修改密碼";
constexpr wchar_t kMismatchCaption[] = L"密碼不相符";
constexpr wchar_t kImportCaption[] = L"匯入帳號";
constexpr wchar_t kServerListCaption[] = L"伺服器清單";
// The file name box of the save dialog: cmb13 on Windows, edt1 in older templates.
constexpr int kFileNameBoxes[] = {0x47c, 0x480};

std::string Base64(const std::string& value) {
    Base64Codec codec;
    codec.EncodeString(value.c_str());
    return codec.GetText();
}

std::string FileBytes(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// A visible dialog of this thread with the caption.
HWND VisibleDialog(const wchar_t* caption) {
    const HWND found = ::FindWindowW(L"#32770", caption);
    return found && ::IsWindowVisible(found) ? found : nullptr;
}

std::string ItemText(HWND dialog, int id) {
    return win::WindowText(::GetDlgItem(dialog, id));
}

std::vector<std::string> Rows(HWND dialog) {
    const HWND list = ::GetDlgItem(dialog, IDC_ACCOUNT_LIST_VIEW);
    std::vector<std::string> names;
    const auto count = static_cast<int>(::SendMessageW(list, LVM_GETITEMCOUNT, 0, 0));
    for (int row = 0; row < count; ++row) {
        wchar_t text[128] = {};
        LVITEMW item{};
        item.pszText = text;
        item.cchTextMax = 128;
        ::SendMessageW(list, LVM_GETITEMTEXTW, row, reinterpret_cast<LPARAM>(&item));
        names.push_back(win::Narrow(text));
    }
    return names;
}

// Steps played one after another from a thread timer, which keeps firing inside the modal
// loops and the session's waits: a step returns true once it is done, false to be tried again
// on the next tick. Past the deadline every dialog of the play is closed, so that the test
// ends and says which step was waiting.
class Play {
public:
    using Step = std::function<bool()>;
    explicit Play(std::vector<Step> steps) : steps(std::move(steps)) {}

    // Runs `action` (which returns once the modal windows are gone) with the steps playing.
    void Run(const std::function<void()>& action) {
        current = this;
        deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        const UINT_PTR timer = ::SetTimer(nullptr, 0, 50, OnTimer);
        action();
        ::KillTimer(nullptr, timer);
        current = nullptr;
    }
    std::size_t Done() const { return next; }

private:
    static void CALLBACK OnTimer(HWND, UINT, UINT_PTR, DWORD) {
        Play* play = current;
        if (!play || play->inStep) return;
        play->inStep = true;
        if (play->next < play->steps.size() && play->steps[play->next]()) ++play->next;
        if (play->next < play->steps.size() && std::chrono::steady_clock::now() > play->deadline) {
            for (const wchar_t* caption : {kExportCaption, kPromptCaption, kPasswordCaption,
                                           kListCaption, kServerListCaption, kImportCaption}) {
                if (const HWND open = ::FindWindowW(L"#32770", caption)) {
                    ::PostMessageW(open, WM_COMMAND, IDCANCEL, 0);
                }
            }
        }
        play->inStep = false;
    }

    static inline Play* current = nullptr;
    std::vector<Step> steps;
    std::size_t next = 0;
    bool inStep = false;
    std::chrono::steady_clock::time_point deadline;
};

class AccountListCommandTest : public ::testing::Test {
protected:
    AccountListCommandTest()
        : key("PelorinAccountListTest-" + std::to_string(::GetCurrentProcessId())),
          store(key.Path()) {
        console = std::make_unique<ConsoleDialog>(store);
        EXPECT_TRUE(console->CreateModeless(nullptr));
        ::ShowWindow(console->Handle(), SW_SHOW);
        PumpMessages();
        ConsoleSettings changed = console->Settings();
        changed.serverAddress = "127.0.0.1";
        console->UseSettings(changed);
    }
    // The list command's conversation up to the farewell, the reply naming `accounts` (UTF-8).
    static void ListConversation(ScriptServer& server, const std::string& password,
                                 const std::vector<std::string>& accounts) {
        server.SendLine("220 ready").ExpectAnyLine().SendLine("250 hello").Expect("ADMN");
        server.SendLine("334 password").Expect(Base64(password));
        server.SendLine("334 command").Expect(Base64("QUSR"));
        // The server writes code page 950, as the console reads it.
        for (const std::string& account : accounts) {
            server.SendLine("250-" + Utf8ToCp950(account).value_or("<not in code page 950>"));
        }
        server.SendLine("250 " + std::to_string(accounts.size()) + " accounts");
        server.Expect("QUIT").SendLine("221 bye").Close();
    }
    void Serve(ScriptServer& server) {
        server.Start();
        ASSERT_TRUE(server.IsListening());
        console->Commands().SetAdminPort(server.Port());
    }
    void OpenFromSystemMenu() {
        ::SendMessageW(console->Handle(), WM_SYSCOMMAND, IDM_ACCOUNT_LIST, 0);
    }
    bool PaneHas(const std::string& part) const {
        for (const auto& entry : console->Pane().Model().Entries()) {
            if (entry.text.find(part) != std::string::npos) return true;
        }
        return false;
    }

    PrivateSettingsKey key;
    SettingsStore store;
    std::unique_ptr<ConsoleDialog> console;
};

TEST_F(AccountListCommandTest, TheSystemMenuItemSitsBesideTheServerList) {
    const HMENU systemMenu = ::GetSystemMenu(console->Handle(), FALSE);
    const int items = ::GetMenuItemCount(systemMenu);
    ASSERT_GE(items, 6);
    EXPECT_EQ(::GetMenuItemID(systemMenu, items - 5), static_cast<UINT>(IDM_SERVER_LIST));
    EXPECT_EQ(::GetMenuItemID(systemMenu, items - 4), static_cast<UINT>(IDM_ACCOUNT_LIST));
    wchar_t text[32] = {};
    ::GetMenuStringW(systemMenu, items - 4, text, 32, MF_BYPOSITION);
    EXPECT_STREQ(text, L"帳號清單(&C)...");
}

TEST_F(AccountListCommandTest, ListsTheReplysAccountsNarrowsByTheFilterAndExportsWhatIsShown) {
    ScriptServer server;
    ListConversation(server, "s3cret", {"alice", "bob", "Alina", "50%off", "陳小明"});
    Serve(server);
    // Remembered for the test's server, so that no prompt opens.
    console->Commands().RememberAdminPassword("s3cret");
    const std::filesystem::path file =
        std::filesystem::temp_directory_path() /
        ("pelorin-account-list-" + std::to_string(::GetCurrentProcessId()) + ".csv");
    std::filesystem::remove(file);

    std::vector<std::string> listed;
    std::string countBefore;
    std::string countAfter;
    std::vector<std::string> filtered;
    Play play({
        // The listing is done once the count names the accounts.
        [&] {
            const HWND list = VisibleDialog(kListCaption);
            if (!list || ItemText(list, IDC_ACCOUNT_COUNT).rfind("共", 0) != 0) return false;
            listed = Rows(list);
            countBefore = ItemText(list, IDC_ACCOUNT_COUNT);
            const HWND filter = ::GetDlgItem(list, IDC_ACCOUNT_FILTER);
            for (const wchar_t c : std::wstring(L"AL")) ::PostMessageW(filter, WM_CHAR, c, 1);
            return true;
        },
        [&] {
            const HWND list = VisibleDialog(kListCaption);
            if (ItemText(list, IDC_ACCOUNT_COUNT).rfind("顯示", 0) != 0) return false;
            countAfter = ItemText(list, IDC_ACCOUNT_COUNT);
            filtered = Rows(list);
            ::PostMessageW(list, WM_COMMAND, MAKEWPARAM(IDC_ACCOUNT_EXPORT, BN_CLICKED),
                           reinterpret_cast<LPARAM>(::GetDlgItem(list, IDC_ACCOUNT_EXPORT)));
            return true;
        },
        // The save dialog: the file's name typed, then Enter.
        [&] {
            const HWND save = VisibleDialog(kExportCaption);
            if (!save) return false;
            for (const int box : kFileNameBoxes) {
                if (::GetDlgItem(save, box)) ::SetDlgItemTextW(save, box, file.wstring().c_str());
            }
            ::PostMessageW(save, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED),
                           reinterpret_cast<LPARAM>(::GetDlgItem(save, IDOK)));
            return true;
        },
        [&] {
            if (VisibleDialog(kExportCaption) || !std::filesystem::exists(file)) return false;
            ::PostMessageW(VisibleDialog(kListCaption), WM_COMMAND, IDCANCEL, 0);
            return true;
        },
    });
    play.Run([&] { OpenFromSystemMenu(); });
    EXPECT_EQ(play.Done(), 4u);

    ASSERT_TRUE(server.WaitForScript(5000));
    EXPECT_EQ(server.Failure(), "");
    EXPECT_EQ(listed, (std::vector<std::string>{"50%off", "alice", "Alina", "bob", "陳小明"}));
    EXPECT_EQ(countBefore, "共 5 個帳號");
    EXPECT_EQ(countAfter, "顯示 2 個，共 5 個帳號");
    EXPECT_EQ(filtered, (std::vector<std::string>{"alice", "Alina"}));
    EXPECT_EQ(FileBytes(file),
              "\xEF\xBB\xBF"
              "account\r\nalice\r\nAlina\r\n");
    // The pane shows the conversation as for any command, the accounts counted in one line.
    EXPECT_FALSE(PaneHas("250-alice"));
    EXPECT_TRUE(PaneHas("250 5 accounts"));
    EXPECT_TRUE(PaneHas("完成！"));
    EXPECT_TRUE(PaneHas("帳號清單視窗收到 5 個帳號"));
    std::filesystem::remove(file);
}

TEST_F(AccountListCommandTest, WithoutAPasswordThePromptAsksFirstAndCancelListsNothing) {
    ScriptServer server;
    ListConversation(server, "typed", {"carol"});
    Serve(server);

    std::vector<std::string> listed;
    Play asked({
        [&] {
            const HWND prompt = VisibleDialog(kPromptCaption);
            if (!prompt) return false;
            ::SetDlgItemTextW(prompt, IDC_ADMIN_PASSWORD, L"typed");
            ::PostMessageW(prompt, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), 0);
            return true;
        },
        [&] {
            const HWND list = VisibleDialog(kListCaption);
            if (!list || ItemText(list, IDC_ACCOUNT_COUNT).rfind("共", 0) != 0) return false;
            listed = Rows(list);
            ::PostMessageW(list, WM_COMMAND, IDCANCEL, 0);
            return true;
        },
    });
    asked.Run([&] { OpenFromSystemMenu(); });
    EXPECT_EQ(asked.Done(), 2u);
    ASSERT_TRUE(server.WaitForScript(5000));
    EXPECT_EQ(server.Failure(), "");
    EXPECT_EQ(listed, std::vector<std::string>{"carol"});
    // Remembered as the 瀏覽 button remembers it.
    EXPECT_EQ(console->Commands().RememberedAdminPassword(), "typed");

    // Cancel at the prompt: nothing is sent and the window says the listing failed.
    console->Commands().ForgetAdminPassword();
    std::string count;
    Play cancelled({
        [&] {
            const HWND prompt = VisibleDialog(kPromptCaption);
            if (!prompt) return false;
            ::PostMessageW(prompt, WM_COMMAND, IDCANCEL, 0);
            return true;
        },
        [&] {
            const HWND list = VisibleDialog(kListCaption);
            if (!list || ItemText(list, IDC_ACCOUNT_COUNT).rfind("未取得", 0) != 0) return false;
            count = ItemText(list, IDC_ACCOUNT_COUNT);
            ::PostMessageW(list, WM_COMMAND, IDCANCEL, 0);
            return true;
        },
    });
    cancelled.Run([&] { OpenFromSystemMenu(); });
    EXPECT_EQ(cancelled.Done(), 2u);
    EXPECT_EQ(count, "未取得帳號清單。");
}

// Each command connects anew: the sessions made for the test send their command to the next
// of `ports` in turn, so that each conversation has a scripted server of its own, whose admin
// password is remembered.
void SendEachCommandToTheNextPort(CommandRunner& runner, std::vector<unsigned> ports,
                                  const std::string& password) {
    runner.SetAdminPort(ports.front());
    runner.RememberAdminPassword(password);
    auto next = std::make_shared<std::size_t>(1);
    runner.SetSessionFactory([&runner, ports, next, password](SessionSink& sink) {
        // The session made now runs against the port already set; the one after it, the next.
        if (*next < ports.size()) {
            runner.SetAdminPort(ports[(*next)++]);
            runner.RememberAdminPassword(password);
        }
        return AdminSession::Create(&sink);
    });
}

TEST_F(AccountListCommandTest, ThePaneCountsTheWindowsAccountsWhereBrowseShowsEachLine) {
    // A continuation line of another reply is conversation, not an account.
    const auto conversation = [](ScriptServer& server) {
        server.SendLine("220 ready").ExpectAnyLine();
        server.SendLine("250-mail.example").SendLine("250 hello").Expect("ADMN");
        server.SendLine("334 password").Expect(Base64("s3cret"));
        server.SendLine("334 command").Expect(Base64("QUSR"));
        server.SendLine("250-alice").SendLine("250-bob").SendLine("250-carol");
        server.SendLine("250 3 accounts").Expect("QUIT").SendLine("221 bye").Close();
    };
    ScriptServer windowList;
    conversation(windowList);
    ScriptServer browse;
    conversation(browse);
    for (ScriptServer* server : {&windowList, &browse}) {
        server->Start();
        ASSERT_TRUE(server->IsListening());
    }
    SendEachCommandToTheNextPort(console->Commands(), {windowList.Port(), browse.Port()}, "s3cret");
    const auto entries = [this] {
        std::vector<std::string> texts;
        for (const auto& entry : console->Pane().Model().Entries()) texts.push_back(entry.text);
        return texts;
    };
    const auto holding = [](const std::vector<std::string>& texts, const std::string& part) {
        std::size_t count = 0;
        for (const std::string& text : texts) count += text.find(part) != std::string::npos;
        return count;
    };

    std::vector<std::string> listed;
    Play play({[&] {
        const HWND list = VisibleDialog(kListCaption);
        if (!list || ItemText(list, IDC_ACCOUNT_COUNT).rfind("共", 0) != 0) return false;
        listed = Rows(list);
        ::PostMessageW(list, WM_COMMAND, IDCANCEL, 0);
        return true;
    }});
    play.Run([&] { OpenFromSystemMenu(); });
    EXPECT_EQ(play.Done(), 1u);
    ASSERT_TRUE(windowList.WaitForScript(5000));
    EXPECT_EQ(windowList.Failure(), "");
    EXPECT_EQ(listed, (std::vector<std::string>{"alice", "bob", "carol"}));
    const std::vector<std::string> afterWindow = entries();
    for (const char* account : {"250-alice", "250-bob", "250-carol"}) {
        EXPECT_EQ(holding(afterWindow, account), 0u) << account;
    }
    for (const char* conversationLine :
         {"334 command", "250-mail.example", "250 3 accounts", "完成！"}) {
        EXPECT_EQ(holding(afterWindow, conversationLine), 1u) << conversationLine;
    }
    EXPECT_EQ(holding(afterWindow, "帳號清單視窗收到 3 個帳號"), 1u);

    // The 瀏覽 button: every line of the reply in the pane, and no count.
    ASSERT_TRUE(console->Commands().OnButton(IDC_LIST_ACCOUNTS));
    ASSERT_TRUE(browse.WaitForScript(5000));
    EXPECT_EQ(browse.Failure(), "");
    const std::vector<std::string> all = entries();
    const std::vector<std::string> browsed(all.begin() + afterWindow.size(), all.end());
    for (const char* line : {"250-alice", "250-bob", "250-carol", "250 3 accounts", "完成！"}) {
        EXPECT_EQ(holding(browsed, line), 1u) << line;
    }
    EXPECT_EQ(holding(browsed, "帳號清單視窗"), 0u);
}

TEST_F(AccountListCommandTest, SetsTheSelectedAccountsPasswordThroughTheEditDialogThenListsAgain) {
    ScriptServer first;
    ListConversation(first, "s3cret", {"alice", "bob", "carol"});
    ScriptServer change;
    change.SendLine("220 ready").ExpectAnyLine().SendLine("250 hello").Expect("ADMN");
    change.SendLine("334 password").Expect(Base64("s3cret"));
    change.SendLine("334 command").Expect(Base64("EUSR"));
    change.SendLine("334 name").Expect(Base64("bob"));
    change.SendLine("334 password").Expect(Base64("N3w-pass"));
    change.SendLine("250 changed").Expect("QUIT").SendLine("221 bye").Close();
    ScriptServer again;
    ListConversation(again, "s3cret", {"alice", "bob", "carol"});
    for (ScriptServer* server : {&first, &change, &again}) {
        server->Start();
        ASSERT_TRUE(server->IsListening());
    }
    SendEachCommandToTheNextPort(console->Commands(), {first.Port(), change.Port(), again.Port()},
                                 "s3cret");

    HWND listWindow = nullptr;
    std::string prefilled;
    bool focusOnOk = false;
    bool ownedByTheList = false;
    std::string mismatchKeptOpen;
    std::vector<std::string> selectedAfter;
    Play play({
        // The listing done: bob alone selected, then 設定密碼.
        [&] {
            listWindow = VisibleDialog(kListCaption);
            if (!listWindow || ItemText(listWindow, IDC_ACCOUNT_COUNT).rfind("共", 0) != 0) {
                return false;
            }
            const HWND list = ::GetDlgItem(listWindow, IDC_ACCOUNT_LIST_VIEW);
            LVITEMW state{};
            state.stateMask = state.state = LVIS_SELECTED | LVIS_FOCUSED;
            ::SendMessageW(list, LVM_SETITEMSTATE, 1, reinterpret_cast<LPARAM>(&state));
            ::PostMessageW(
                listWindow, WM_COMMAND, MAKEWPARAM(IDC_ACCOUNT_SET_PASSWORD, BN_CLICKED),
                reinterpret_cast<LPARAM>(::GetDlgItem(listWindow, IDC_ACCOUNT_SET_PASSWORD)));
            return true;
        },
        // The edit button's own dialog, the name filled in and the focus where it always opens.
        [&] {
            const HWND dialog = VisibleDialog(kPasswordCaption);
            if (!dialog) return false;
            prefilled = ItemText(dialog, IDC_ACCOUNT_PASSWORD_NAME);
            focusOnOk = ::GetFocus() == ::GetDlgItem(dialog, IDOK);
            ownedByTheList = ::GetWindow(dialog, GW_OWNER) == listWindow;
            // Its own check: a confirmation that differs is refused with a message box.
            ::SetDlgItemTextW(dialog, IDC_ACCOUNT_PASSWORD_NEW, L"N3w-pass");
            ::SetDlgItemTextW(dialog, IDC_ACCOUNT_PASSWORD_CONFIRM, L"n3w-pass");
            ::PostMessageW(dialog, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), 0);
            return true;
        },
        [&] {
            const HWND mismatch = VisibleDialog(kMismatchCaption);
            if (!mismatch) return false;
            ::PostMessageW(mismatch, WM_COMMAND, IDOK, 0);
            return true;
        },
        [&] {
            const HWND dialog = VisibleDialog(kPasswordCaption);
            if (!dialog || VisibleDialog(kMismatchCaption)) return false;
            mismatchKeptOpen = ItemText(dialog, IDC_ACCOUNT_PASSWORD_NAME);
            ::SetDlgItemTextW(dialog, IDC_ACCOUNT_PASSWORD_NEW, L"N3w-pass");
            ::SetDlgItemTextW(dialog, IDC_ACCOUNT_PASSWORD_CONFIRM, L"N3w-pass");
            ::PostMessageW(dialog, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), 0);
            return true;
        },
        // Listed again, bob still selected.
        [&] {
            if (!again.WaitForScript(0) ||
                ItemText(listWindow, IDC_ACCOUNT_COUNT).rfind("共", 0) != 0) {
                return false;
            }
            const HWND list = ::GetDlgItem(listWindow, IDC_ACCOUNT_LIST_VIEW);
            int row = -1;
            const std::vector<std::string> rows = Rows(listWindow);
            while ((row = static_cast<int>(::SendMessageW(
                        list, LVM_GETNEXTITEM, static_cast<WPARAM>(row), LVNI_SELECTED))) >= 0) {
                selectedAfter.push_back(rows.at(static_cast<std::size_t>(row)));
            }
            ::PostMessageW(listWindow, WM_COMMAND, IDCANCEL, 0);
            return true;
        },
    });
    play.Run([&] { OpenFromSystemMenu(); });
    EXPECT_EQ(play.Done(), 5u);
    for (ScriptServer* server : {&first, &change, &again}) {
        ASSERT_TRUE(server->WaitForScript(5000));
        EXPECT_EQ(server->Failure(), "");
    }
    EXPECT_EQ(prefilled, "bob");
    EXPECT_TRUE(focusOnOk);
    EXPECT_TRUE(ownedByTheList);
    EXPECT_EQ(mismatchKeptOpen, "bob");
    EXPECT_EQ(selectedAfter, std::vector<std::string>{"bob"});
    EXPECT_TRUE(PaneHas("250 changed"));
}

// One import row's add command, the server taking it.
void AddConversation(ScriptServer& server, const std::string& account,
                     const std::string& password) {
    server.SendLine("220 ready").ExpectAnyLine().SendLine("250 hello").Expect("ADMN");
    server.SendLine("334 password").Expect(Base64("s3cret"));
    server.SendLine("334 command").Expect(Base64("AUSR"));
    server.SendLine("334 name").Expect(Base64(account));
    server.SendLine("334 password").Expect(Base64(password));
    server.SendLine("250 OK").Expect("QUIT").SendLine("221 bye").Close();
}

TEST_F(AccountListCommandTest, AnImportKeepsToItsServerAndTheTrayMenusExitStopsItInThePaceWait) {
    const std::filesystem::path folder =
        std::filesystem::temp_directory_path() /
        ("pelorin-import-series-" + std::to_string(::GetCurrentProcessId()));
    std::filesystem::remove_all(folder);
    std::filesystem::create_directories(folder);
    std::ofstream(folder / "staff.csv", std::ios::binary)
        << "account,password\r\na1,Pw-1\r\na2,Pw-2\r\na3,Pw-3\r\n";
    ScriptServer listing;
    ListConversation(listing, "s3cret", {});
    ScriptServer row1;
    AddConversation(row1, "a1", "Pw-1");
    ScriptServer row2;
    AddConversation(row2, "a2", "Pw-2");
    ScriptServer row3;
    AddConversation(row3, "a3", "Pw-3");
    for (ScriptServer* server : {&listing, &row1, &row2, &row3}) {
        server->Start();
        ASSERT_TRUE(server->IsListening());
    }
    SendEachCommandToTheNextPort(console->Commands(),
                                 {listing.Port(), row1.Port(), row2.Port(), row3.Port()}, "s3cret");

    bool serverListOpened = false;
    Play play({
        // One command a second, so that a pace wait of a second comes before each next row.
        [&] {
            const HWND import = VisibleDialog(kImportCaption);
            if (!import) return false;
            ::SetDlgItemTextW(import, IDC_IMPORT_FILE, (folder / "staff.csv").wstring().c_str());
            ::SetDlgItemTextW(import, IDC_IMPORT_RATE, L"1");
            ::PostMessageW(import, WM_COMMAND, MAKEWPARAM(IDC_IMPORT_RUN, BN_CLICKED),
                           reinterpret_cast<LPARAM>(::GetDlgItem(import, IDC_IMPORT_RUN)));
            return true;
        },
        // After the first row: the tray menu's 伺服器清單, and the console's server changed.
        [&] {
            if (!row1.WaitForScript(0)) return false;
            ::PostMessageW(console->Handle(), WM_COMMAND, IDM_SERVER_LIST, 0);
            ConsoleSettings changed = console->Settings();
            changed.serverAddress = "127.0.0.2";
            console->UseSettings(changed);
            return true;
        },
        // After the second row, in the wait before the third: the tray menu's 結束.
        [&] {
            serverListOpened = serverListOpened || ::FindWindowW(L"#32770", kServerListCaption);
            if (!row2.WaitForScript(0)) return false;
            ::PostMessageW(console->Handle(), WM_COMMAND, ID_APP_EXIT, 0);
            return true;
        },
    });
    play.Run([&] { ::SendMessageW(console->Handle(), WM_SYSCOMMAND, IDM_ACCOUNT_IMPORT, 0); });
    // Ending the program ends every modal loop with the quit message: it must not reach the
    // next test.
    MSG quit{};
    const bool quitPosted = ::PeekMessageW(&quit, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE) != FALSE;

    EXPECT_EQ(play.Done(), 3u);
    EXPECT_TRUE(quitPosted);
    EXPECT_FALSE(serverListOpened);
    EXPECT_EQ(::FindWindowW(L"#32770", kImportCaption), nullptr);
    for (ScriptServer* server : {&listing, &row1, &row2}) {
        ASSERT_TRUE(server->WaitForScript(5000));
        EXPECT_EQ(server->Failure(), "");
    }
    EXPECT_FALSE(row3.WaitForScript(0)) << "the third row went out after 結束";
    // The result file resumes: both rows done, nothing of the third.
    const std::string result = FileBytes(folder / "staff-result.csv");
    EXPECT_NE(result.find("3,a2,done"), std::string::npos) << result;
    EXPECT_EQ(result.find(",a3,"), std::string::npos) << result;
    // Nothing more starts once the program is ending.
    EXPECT_FALSE(console->Commands().ListAccounts(console->Handle()).has_value());
    std::filesystem::remove_all(folder);
}

}  // namespace
}  // namespace pelorin
