// The server list and its entry dialog on their real templates: entries refused as the
// settings dialog refuses, the keyboard's reordering and removal, the file round trip and
// its refusals, the warning under an exposed address.

#include "dialog_harness.h"
#include "dialogs/dialog_texts.h"
#include "dialogs/server_entry_dialog_win32.h"
#include "dialogs/server_list_dialog_win32.h"
#include "resource_ids.h"
#include "servers/server_list_file.h"
#include "support/child_rect.h"
#include "win/text.h"

#include <gtest/gtest.h>

#include <commctrl.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <ostream>
#include <string>
#include <vector>

namespace pelorin::dialogs {
namespace {

using testing::Click;
using testing::ItemText;
using testing::SetItemText;

// This is the caption of the entry dialog. The watcher skips windows with it so they are not
// recorded as message boxes, and AnswerDialog finds the dialog by it.
constexpr wchar_t kEntryCaption[] = L"伺服器";

// Builds an entry with port 25, interval 120 and monitoring on unless told otherwise. Id 0 is used
// in the expectations for servers the list takes in as new.
ServerEntry Server(std::uint32_t id, const std::string& name, const std::string& address,
                   std::int32_t port = 25, std::int32_t interval = 120, bool monitoring = true) {
    ServerEntry server;
    server.id = id;
    server.name = name;
    server.address = address;
    server.port = port;
    server.interval = interval;
    server.monitoring = monitoring;
    return server;
}

}  // namespace
}  // namespace pelorin::dialogs

namespace pelorin {
// This overload is defined in namespace pelorin so that googletest finds it by argument-dependent
// lookup. Failing comparisons of ServerEntry values then print their fields instead of raw bytes.
void PrintTo(const ServerEntry& server, std::ostream* out) {
    *out << "{" << server.id << ", \"" << server.name << "\", \"" << server.address << "\", "
         << server.port << ", " << server.interval << ", " << (server.monitoring ? "on" : "off")
         << "}";
}
}  // namespace pelorin

namespace pelorin::dialogs {
namespace {

// The names alone are enough to compare the list's order after moves, removals and refused edits.
std::vector<std::string> Names(const std::vector<ServerEntry>& servers) {
    std::vector<std::string> names;
    for (const ServerEntry& server : servers) names.push_back(server.name);
    return names;
}

// A file of the test's own beside the test program.
std::filesystem::path TestFile(const std::string& name) {
    // The process id in the name keeps test processes running at the same time from sharing a
    // file. For example, pid 4242 and "round.csv" give pelorin-servers-4242-round.csv in the
    // temporary folder.
    return std::filesystem::temp_directory_path() /
           ("pelorin-servers-" + std::to_string(::GetCurrentProcessId()) + "-" + name);
}

std::string FileBytes(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    // The file is read in binary mode, so CRLF line ends are compared byte for byte.
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void WriteFileBytes(const std::filesystem::path& path, const std::string& bytes) {
    // The temporary stream is closed at the end of this statement, so the bytes are on disk before
    // the import reads them.
    std::ofstream(path, std::ios::binary) << bytes;
}

// Posts typed characters to the control with the focus, as the keyboard does.
void Type(HWND dialog, const std::string& utf8) {
    const HWND target = ::GetFocus();
    // Posts one WM_CHAR for each UTF-16 unit, so a character beyond the basic plane would go as
    // two surrogate messages.
    for (const wchar_t c : win::Widen(utf8)) ::PostMessageW(target, WM_CHAR, c, 1);
    testing::PumpMessages(dialog);
}

// Alt with a key, as the list view gets it.
void PressAlt(HWND dialog, WPARAM key) {
    const HWND target = ::GetFocus();
    ::PostMessageW(target, WM_SYSKEYDOWN, key, 0x20000001);
    ::PostMessageW(target, WM_SYSKEYUP, key, 0xE0000001);
    testing::PumpMessages(dialog);
}

class ServerListDialogTest : public testing::OpenDialogTest<ServerListDialog> {
protected:
    // Each test calls Open with its own list instead.
    void SetUp() override {}
    void Open(std::vector<ServerEntry> servers) {
        dialog.servers = std::move(servers);
        // The file dialog is replaced, so export and import use chosenFile. chosenFile stays empty
        // until a test sets it.
        dialog.choosePath = [this](HWND, ServerListDialog::FileUse) { return chosenFile; };
        // This must come before opening, so the entry dialogs a test opens are never counted among
        // the seen message boxes.
        watcher.IgnoreCaption(kEntryCaption);
        OpenDialogTest::Open();
    }
    HWND D() const { return dialog.Handle(); }
    HWND List() const { return ::GetDlgItem(D(), IDC_SERVER_LIST_VIEW); }
    int Rows() const { return static_cast<int>(::SendMessageW(List(), LVM_GETITEMCOUNT, 0, 0)); }
    // Reads at most 127 characters plus the terminator; longer cell text would come back cut.
    std::string Cell(int row, int column) const {
        wchar_t text[128] = {};
        LVITEMW item{};
        item.iSubItem = column;
        item.pszText = text;
        item.cchTextMax = 128;
        ::SendMessageW(List(), LVM_GETITEMTEXTW, row, reinterpret_cast<LPARAM>(&item));
        return win::Narrow(text);
    }
    // Setting both the selected and focused states makes the row the one the dialog reports and
    // the one the keyboard acts on.
    void Select(int row) {
        LVITEMW state{};
        state.stateMask = LVIS_SELECTED | LVIS_FOCUSED;
        state.state = LVIS_SELECTED | LVIS_FOCUSED;
        ::SendMessageW(List(), LVM_SETITEMSTATE, row, reinterpret_cast<LPARAM>(&state));
        testing::PumpMessages(D());
    }
    RECT Child(int id) const { return testing::ChildRect(::GetDlgItem(D(), id)); }
    bool Enabled(int id) const { return ::IsWindowEnabled(::GetDlgItem(D(), id)) != FALSE; }

    // Clicks `button` of the list and lets `answer` act on the entry dialog it opens.
    bool WithEntryDialog(int button, const std::function<void(HWND)>& answer) {
        // The click runs as the trigger, and answer receives the entry dialog's handle once a
        // window with kEntryCaption appears.
        return testing::AnswerDialog(kEntryCaption, answer, [&] { Click(D(), button); });
    }

    std::wstring chosenFile;
};

TEST_F(ServerListDialogTest, ShowsTheListWithTheFocusInGrowsWithTheWindowAndLooksLikeTheOthers) {
    // The first server has no name. The second has port 2525, interval 0 and monitoring off, which
    // its last column shows as 關.
    Open({Server(1, "", "mail.example.com"), Server(2, "備援", "127.0.0.1", 2525, 0, false)});
    ASSERT_EQ(Rows(), 2);
    EXPECT_EQ(Cell(0, 0), "");
    EXPECT_EQ(Cell(0, 1), "mail.example.com");
    EXPECT_EQ(Cell(1, 0), "備援");
    EXPECT_EQ(Cell(1, 2), "2525");
    EXPECT_EQ(Cell(1, 3), "0");
    EXPECT_EQ(Cell(1, 4), "關");
    EXPECT_EQ(dialog.Selected(), 0u);
    EXPECT_EQ(testing::FocusedControl(D()), List());
    EXPECT_TRUE(testing::CentredOver(D(), owner.Handle()));
    // With the first row selected, only moving down is possible.
    EXPECT_FALSE(Enabled(IDC_SERVER_MOVE_UP));
    EXPECT_TRUE(Enabled(IDC_SERVER_MOVE_DOWN));
    EXPECT_TRUE(::GetWindowLongW(::GetDlgItem(D(), IDC_SERVER_ADD), GWL_STYLE) & BS_OWNERDRAW);
    EXPECT_FALSE(
        testing::SaveWindowScreenshot(D(), testing::kScreenshotFolder, "server_list").empty());

    // A larger window: the list takes the room, the buttons keep to the right edge and 確定 to
    // the corner; it cannot be made smaller than it opened.
    const RECT list = Child(IDC_SERVER_LIST_VIEW);
    const RECT add = Child(IDC_SERVER_ADD);
    const RECT ok = Child(IDOK);
    RECT window{};
    ::GetWindowRect(D(), &window);
    ::SetWindowPos(D(), nullptr, 0, 0, window.right - window.left + 80,
                   window.bottom - window.top + 60, SWP_NOMOVE | SWP_NOZORDER);
    testing::PumpMessages(D());
    EXPECT_EQ(Child(IDC_SERVER_LIST_VIEW).right, list.right + 80);
    EXPECT_EQ(Child(IDC_SERVER_LIST_VIEW).bottom, list.bottom + 60);
    EXPECT_EQ(Child(IDC_SERVER_ADD).left, add.left + 80);
    EXPECT_EQ(Child(IDC_SERVER_ADD).top, add.top);
    EXPECT_EQ(Child(IDOK).top, ok.top + 60);
    ::SetWindowPos(D(), nullptr, 0, 0, 100, 100, SWP_NOMOVE | SWP_NOZORDER);
    RECT smallest{};
    ::GetWindowRect(D(), &smallest);
    EXPECT_EQ(smallest.right - smallest.left, window.right - window.left);

    // Esc: the list goes back as it came.
    testing::PressKey(D(), VK_ESCAPE);
    EXPECT_EQ(dialog.EndedWith(), IDCANCEL);
}

TEST_F(ServerListDialogTest, AnEntryIsAddedFromTheKeyboard) {
    Open({Server(1, "主機", "mail.example.com")});
    // Brings the dialog to the foreground first, so the posted Alt key reaches a focused control.
    testing::FocusedControl(D());
    const bool answered = testing::AnswerDialog(
        kEntryCaption,
        [](HWND entry) {
            // The name box has the focus; Tab walks name, address, port, interval.
            Type(entry, "備援");
            testing::PressKey(entry, VK_TAB);
            Type(entry, "127.0.0.1");
            testing::PressKey(entry, VK_TAB);
            Type(entry, "2525");
            testing::PressKey(entry, VK_TAB);
            Type(entry, "30");
            testing::PressKey(entry, VK_RETURN);
        },
        [&] {
            // Alt+A: 新增(&A).
            ::PostMessageW(::GetFocus(), WM_SYSCHAR, L'a', 0x20000001);
            testing::PumpMessages(D());
        });
    ASSERT_TRUE(answered);
    ASSERT_EQ(dialog.servers.size(), 2u);
    // The new entry gets id 0 and monitoring on, and it is appended after the existing server.
    EXPECT_EQ(dialog.servers[1], Server(0, "備援", "127.0.0.1", 2525, 30, true));
    EXPECT_EQ(Rows(), 2);
    EXPECT_EQ(dialog.Selected(), 1u) << "the new server is selected";
    testing::PressKey(D(), VK_RETURN);
    EXPECT_EQ(dialog.EndedWith(), IDOK);
}

TEST_F(ServerListDialogTest, ARefusedEntryKeepsItsDialogOpenWithTheFocusOnTheField) {
    Open({Server(1, "Mail", "mail.example.com"), Server(2, "Backup", "10.0.0.2")});
    struct Case {
        const char* name;
        const char* address;
        const char* port;
        const char* interval;
        std::string message;
        int box;
    };
    // Each case gives the four typed fields, the expected refusal text, and the box that must get
    // the focus back. "mail" clashes with "Mail" because names compare without letter case.
    const std::vector<Case> cases = {
        {"New", "10.0.0.3", "0", "120", "連接埠必須是 1 到 65535 的整數。", IDC_SERVER_PORT},
        {"New", "10.0.0.3", "65536", "120", "連接埠必須是 1 到 65535 的整數。", IDC_SERVER_PORT},
        {"New", "10.0.0.3", "2x5", "120", "連接埠必須是 1 到 65535 的整數。", IDC_SERVER_PORT},
        {"mail", "10.0.0.3", "25", "120", "清單中已經有同名的伺服器（不分大小寫）。",
         IDC_SERVER_NAME},
        {"", "10.0.0.3", "25", "120", "請輸入伺服器的名稱。", IDC_SERVER_NAME},
        {"New", "", "25", "120", "請輸入主機位址。", IDC_SERVER_ADDRESS},
        {"New", "mail example", "25", "120", "主機位址不能含有空白或控制字元。",
         IDC_SERVER_ADDRESS},
        {"New", "10.0.0.3", "25", "15x", kIntervalNotIntegerText, IDC_SERVER_INTERVAL},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.name) + " / " + c.address + " / " + c.port + " / " + c.interval);
        watcher.Forget();
        const bool answered = WithEntryDialog(IDC_SERVER_ADD, [&](HWND entry) {
            SetItemText(entry, IDC_SERVER_NAME, c.name);
            SetItemText(entry, IDC_SERVER_ADDRESS, c.address);
            SetItemText(entry, IDC_SERVER_PORT, c.port);
            SetItemText(entry, IDC_SERVER_INTERVAL, c.interval);
            Click(entry, IDOK);
            // The refusal box is shown within the entry dialog's own run, so the test pumps until
            // the watcher has recorded it.
            testing::PumpUntil([&] { return !watcher.Seen().empty(); });
            ASSERT_EQ(watcher.Seen().size(), 1u);
            EXPECT_EQ(watcher.Seen()[0].text, c.message);
            EXPECT_EQ(watcher.Seen()[0].caption, kApplicationTitle);
            // The box is owned by the entry dialog, not by the list, which keeps the list blocked
            // behind both.
            EXPECT_EQ(watcher.Seen()[0].owner, entry);
            EXPECT_TRUE(::IsWindowVisible(entry)) << "the entry dialog stays open";
            EXPECT_EQ(testing::FocusedControl(entry), ::GetDlgItem(entry, c.box));
            // Cancelling after each refusal makes the list unchanged after every case.
            Click(entry, IDCANCEL);
        });
        EXPECT_TRUE(answered);
        EXPECT_EQ(Names(dialog.servers), (std::vector<std::string>{"Mail", "Backup"}));
    }

    // Renaming an entry to its own name in other letters is no duplicate; the first server may
    // go without a name, as the settings dialog keeps it.
    watcher.Forget();
    // Selects Backup, so the edit opens on that row. Renaming it to BACKUP clashes only with
    // itself, which is allowed.
    Select(1);
    EXPECT_TRUE(WithEntryDialog(IDC_SERVER_EDIT, [](HWND entry) {
        SetItemText(entry, IDC_SERVER_NAME, "BACKUP");
        Click(entry, IDOK);
    }));
    // The first row may be left without a name.
    Select(0);
    EXPECT_TRUE(WithEntryDialog(IDC_SERVER_EDIT, [](HWND entry) {
        SetItemText(entry, IDC_SERVER_NAME, "");
        Click(entry, IDOK);
    }));
    EXPECT_TRUE(watcher.Seen().empty()) << watcher.Seen().front().text;
    EXPECT_EQ(Names(dialog.servers), (std::vector<std::string>{"", "BACKUP"}));

    // The first entry takes the name of a later one: refused as this entry's fault.
    EXPECT_TRUE(WithEntryDialog(IDC_SERVER_EDIT, [&](HWND entry) {
        SetItemText(entry, IDC_SERVER_NAME, "backup");
        Click(entry, IDOK);
        testing::PumpUntil([&] { return !watcher.Seen().empty(); });
        ASSERT_EQ(watcher.Seen().size(), 1u);
        EXPECT_EQ(watcher.Seen()[0].text, "清單中已經有同名的伺服器（不分大小寫）。");
        Click(entry, IDCANCEL);
    }));
    EXPECT_EQ(Names(dialog.servers), (std::vector<std::string>{"", "BACKUP"}));
}

TEST_F(ServerListDialogTest, AltArrowsAndTheButtonsReorderAndDeleteRemovesButNeverTheLast) {
    Open({Server(1, "a", "10.0.0.1"), Server(2, "b", "10.0.0.2"), Server(3, "c", "10.0.0.3")});
    testing::FocusedControl(D());
    Select(2);
    struct Step {
        std::function<void()> act;
        std::vector<std::string> order;
        std::size_t selected;
    };
    // Each step gives an action, the order expected after it, and the expected selected row. For
    // example, the first Alt+Up moves c from row 2 to row 1, giving a, c, b.
    const std::vector<Step> steps = {
        {[&] { PressAlt(D(), VK_UP); }, {"a", "c", "b"}, 1},
        {[&] { PressAlt(D(), VK_UP); }, {"c", "a", "b"}, 0},
        {[&] { PressAlt(D(), VK_UP); }, {"c", "a", "b"}, 0},  // already first
        {[&] { Click(D(), IDC_SERVER_MOVE_DOWN); }, {"a", "c", "b"}, 1},
        {[&] { PressAlt(D(), VK_DOWN); }, {"a", "b", "c"}, 2},
        {[&] { testing::PressKey(D(), VK_DELETE); }, {"a", "b"}, 1},
        {[&] { Click(D(), IDC_SERVER_REMOVE); }, {"a"}, 0},
        {[&] { testing::PressKey(D(), VK_DELETE); }, {"a"}, 0},  // the console keeps a server
    };
    for (std::size_t i = 0; i < steps.size(); ++i) {
        SCOPED_TRACE("step " + std::to_string(i));
        ::SetFocus(List());
        steps[i].act();
        EXPECT_EQ(Names(dialog.servers), steps[i].order);
        EXPECT_EQ(Rows(), static_cast<int>(steps[i].order.size()));
        // The row shown as selected must hold the name expected at that index, so the view and the
        // data agree.
        EXPECT_EQ(Cell(static_cast<int>(steps[i].selected), 0), steps[i].order[steps[i].selected]);
        EXPECT_EQ(dialog.Selected(), steps[i].selected);
    }
    EXPECT_FALSE(Enabled(IDC_SERVER_REMOVE));
    // Server a started with id 1 and keeps it through every move.
    EXPECT_EQ(dialog.servers[0].id, 1u) << "moving keeps a server's id";
}

TEST_F(ServerListDialogTest, ExportThenImportGivesTheSameList) {
    // The list holds a name with a comma and quotes, an IPv6 address and a negative interval, so
    // quoting and signs must survive the round trip.
    const std::vector<ServerEntry> servers = {
        Server(1, "", "mail.example.com"), Server(7, "備援, \"二號\"", "127.0.0.1", 2525, 0, false),
        Server(9, "Lab", "fe80::1", 26, -5, true)};
    Open(servers);
    const std::filesystem::path file = TestFile("round.csv");
    chosenFile = file.wstring();
    Click(D(), IDC_SERVER_EXPORT);
    // Export must write exactly what WriteServerListFile makes from the same list.
    EXPECT_EQ(FileBytes(file), WriteServerListFile(servers));
    // The header is followed by CRLF, and the nameless first server starts its line with an empty
    // field.
    const std::string start = "name,address,port,interval,monitoring\r\n,mail.example.com,25,";
    EXPECT_EQ(FileBytes(file).substr(0, start.size()), start);

    Select(2);
    Click(D(), IDC_SERVER_REMOVE);
    // With Lab removed, the import brings the list back to three rows from the exported file.
    Click(D(), IDC_SERVER_IMPORT);
    EXPECT_TRUE(watcher.Seen().empty());
    // A server still in the list under its name keeps its id; the others come back as new.
    std::vector<ServerEntry> expected = servers;
    // The nameless first server and the removed Lab come back with id 0, while 備援 keeps id 7.
    expected[0].id = 0;
    expected[2].id = 0;
    EXPECT_EQ(dialog.servers, expected);
    EXPECT_EQ(Rows(), 3);
    std::filesystem::remove(file);
}

TEST_F(ServerListDialogTest, AnImportWithRefusedLinesChangesNothingAndNamesEachLine) {
    const std::vector<ServerEntry> servers = {Server(1, "Mail", "mail.example.com")};
    struct Case {
        std::string bytes;
        std::vector<std::string> lines;  // each must be in the message
    };
    const std::vector<Case> cases = {
        {"name,address,port,interval,monitoring\r\n"
         "a,10.0.0.1,25,120,on\r\n"
         "b,10.0.0.2,2x5,120,on\r\n"
         "A,10.0.0.3,25,120,maybe\r\n"
         "c,10.0.0.4,25,120,on\r\n"
         "C,10.0.0.5,25,120,on\r\n",
         {"檔案中有無法接受的項目，清單沒有變更：", "第 3 行：連接埠不是整數",
          "第 4 行：自動監控欄必須是 on 或 off",
          "第 6 行：清單中已經有同名的伺服器（不分大小寫）。"}},
        {"name,address\r\n", {"第 1 行：第一行必須是 name,address,port,interval,monitoring"}},
        {std::string(kMaxServerListFileBytes + 1, 'x'), {"檔案超過 1048576 位元組的上限"}},
        {"name,address,port,interval,monitoring\r\n", {"檔案中沒有任何伺服器，清單沒有變更。"}},
    };
    Open(servers);
    const std::filesystem::path file = TestFile("bad.csv");
    chosenFile = file.wstring();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.lines.front());
        WriteFileBytes(file, c.bytes);
        watcher.Forget();
        Click(D(), IDC_SERVER_IMPORT);
        // The refusal box is raised during the import's handling, so the test pumps until the
        // watcher has it.
        testing::PumpUntil([&] { return !watcher.Seen().empty(); });
        ASSERT_EQ(watcher.Seen().size(), 1u);
        for (const std::string& line : c.lines) {
            EXPECT_NE(watcher.Seen()[0].text.find(line), std::string::npos)
                << watcher.Seen()[0].text;
        }
        // Each refusal leaves the list and its rows as they were.
        EXPECT_EQ(dialog.servers, servers);
        EXPECT_EQ(Rows(), 1);
    }
    // A file that cannot be read says why, and changes nothing either.
    std::filesystem::remove(file);
    watcher.Forget();
    Click(D(), IDC_SERVER_IMPORT);
    testing::PumpUntil([&] { return !watcher.Seen().empty(); });
    ASSERT_EQ(watcher.Seen().size(), 1u);
    // rfind at position 0 checks that the message starts with the fixed line; the read error
    // follows it.
    EXPECT_EQ(watcher.Seen()[0].text.rfind("無法讀取檔案，清單沒有變更：\n", 0), 0u)
        << watcher.Seen()[0].text;
    EXPECT_EQ(dialog.servers, servers);
}

TEST_F(ServerListDialogTest, TheWarningShowsWhileTheAddressLeavesTheLocalNetwork) {
    Open({Server(1, "Mail", "mail.example.com")});
    const bool answered = WithEntryDialog(IDC_SERVER_EDIT, [](HWND entry) {
        const HWND warning = ::GetDlgItem(entry, IDC_SERVER_ADDRESS_WARNING);
        // The entry opens on mail.example.com, so the warning is already shown.
        EXPECT_TRUE(::IsWindowVisible(warning)) << "opened with a public name";
        EXPECT_NE(ItemText(entry, IDC_SERVER_ADDRESS_WARNING).find("base64"), std::string::npos);
        EXPECT_FALSE(
            testing::SaveWindowScreenshot(entry, testing::kScreenshotFolder, "server_entry_warning")
                .empty());
        // Loopback, localhost, a 192.168 address, a single-label name and an empty box hide the
        // warning. A public IP address or a dotted public name shows it.
        const std::vector<std::pair<std::string, bool>> addresses = {
            {"127.0.0.1", false},      {"localhost", false}, {"192.168.1.10", false},
            {"mailhost", false},       {"", false},          {"203.0.113.5", true},
            {"mail.example.com", true}};
        for (const auto& [address, shown] : addresses) {
            SetItemText(entry, IDC_SERVER_ADDRESS, address);
            // Pumps so that the edit's change notification is handled before visibility is
            // checked.
            testing::PumpMessages(entry);
            EXPECT_EQ(::IsWindowVisible(warning) != FALSE, shown) << address;
        }
        Click(entry, IDCANCEL);
    });
    EXPECT_TRUE(answered);
}

}  // namespace
}  // namespace pelorin::dialogs
