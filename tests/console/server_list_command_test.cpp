// The server list reached from the console's system menu and tray menu: what its OK stores
// under the settings key, and that its first server and the settings dialog are one.

#include "console/console_dialog_win32.h"
#include "console/server_list_store_win32.h"
#include "console_test_support.h"
#include "resources/resource_ids.h"
#include "win/text.h"

#include <gtest/gtest.h>

#include <commctrl.h>
#include <windows.h>

#include <memory>
#include <string>
#include <vector>

namespace pelorin {
namespace {

using testing::AnswerDialogs;
using testing::DialogAnswer;
using testing::PrivateSettingsKey;
using testing::PumpMessages;

// The captions by which AnswerDialogs tells the list dialog from the entry dialog it opens.
constexpr wchar_t kListCaption[] = L"伺服器清單";
constexpr wchar_t kEntryCaption[] = L"伺服器";

// Keys and characters as the keyboard sends them to the control of `dialog` with the focus,
// each handled before the next is sent (a Tab moves the focus on).
HWND Focus(HWND dialog) {
    // Brings the dialog to the foreground and drains its queue, so the focus can be read once it
    // has settled.
    if (::GetForegroundWindow() != dialog) ::SetForegroundWindow(dialog);
    PumpMessages(dialog);
    const HWND focus = ::GetFocus();
    // Keys go to the focused control while it belongs to the dialog; otherwise they go to the
    // dialog itself.
    return focus && ::GetAncestor(focus, GA_ROOT) == dialog ? focus : dialog;
}
// Posts any keyboard message and handles it at once, so an Alt+letter takes effect before the next
// key is sent.
void Post(HWND dialog, UINT message, WPARAM key, LPARAM flags) {
    ::PostMessageW(Focus(dialog), message, key, flags);
    PumpMessages(dialog);
}
// A key-down with a repeat count of 1, then a key-up with the previous-state and transition bits
// set, as a real release carries.
void PressKey(HWND dialog, WPARAM key) {
    const HWND focus = Focus(dialog);
    ::PostMessageW(focus, WM_KEYDOWN, key, 1);
    ::PostMessageW(focus, WM_KEYUP, key, static_cast<LPARAM>(0xC0000001));
    // Pumping after each key lets a Tab move the focus before the next text is typed.
    PumpMessages(dialog);
}
void Type(HWND dialog, const std::string& utf8) {
    const HWND focus = Focus(dialog);
    // Each UTF-16 unit is posted as its own WM_CHAR, so the focused edit receives the text as if
    // typed.
    for (const wchar_t c : win::Widen(utf8)) ::PostMessageW(focus, WM_CHAR, c, 1);
    PumpMessages(dialog);
}
// A BN_CLICKED with the button's handle is posted, not sent, so it is handled in turn with the
// dialog's other messages.
void Click(HWND dialog, int id) {
    ::PostMessageW(dialog, WM_COMMAND, MAKEWPARAM(id, BN_CLICKED),
                   reinterpret_cast<LPARAM>(::GetDlgItem(dialog, id)));
}
// Sets a control's text directly, without key messages, where entry by keyboard is not what the
// test checks.
void SetText(HWND dialog, int id, const std::string& utf8) {
    ::SetDlgItemTextW(dialog, id, win::Widen(utf8).c_str());
}

class ServerListCommandTest : public ::testing::Test {
protected:
    // A key per process, so parallel runs never share stored servers.
    ServerListCommandTest()
        : key("PelorinServerListTest-" + std::to_string(::GetCurrentProcessId())),
          store(key.Path()) {}

    void Open() {
        // Each Open builds a console on whatever the store holds at that moment.
        console = std::make_unique<ConsoleDialog>(store);
        ASSERT_TRUE(console->CreateModeless(nullptr));
        ::ShowWindow(W(), SW_SHOW);
        PumpMessages();
    }
    HWND W() const { return console->Handle(); }

    // The servers' subkeys as stored: name -> subkey.
    std::vector<std::string> StoredSubkeys() const { return store.Subkeys("Servers"); }
    // Subkey names are ids, so a server is found by its stored Name value. A marker string comes
    // back when none matches, so a missing server shows up in the failed expectation.
    std::string SubkeyNamed(const std::string& name) const {
        for (const std::string& id : StoredSubkeys()) {
            if (store.String("Servers\\" + id, "Name") == name) return "Servers\\" + id;
        }
        return "<none named " + name + ">";
    }

    PrivateSettingsKey key;
    SettingsStore store;
    std::unique_ptr<ConsoleDialog> console;
};

TEST_F(ServerListCommandTest, AServerAddedFromTheKeyboardIsStoredAndARemovedOneGoes) {
    // Before the list is opened, the first server exists only as the top-level SMTP and Interval
    // values.
    store.WriteString("SMTP", "first.example");
    store.WriteNumber("Interval", 60);
    Open();

    // From the system menu: Alt+A, the entry typed field by field, Enter, Enter.
    const std::size_t answered =
        AnswerDialogs({{kListCaption, [](HWND list) { Post(list, WM_SYSCHAR, L'a', 0x20000001); }},
                       {kEntryCaption,
                        [](HWND entry) {
                            // Fields in tab order: name, address, port and interval. Enter then
                            // closes the entry with OK.
                            Type(entry, "備援");
                            PressKey(entry, VK_TAB);
                            Type(entry, "127.0.0.1");
                            PressKey(entry, VK_TAB);
                            Type(entry, "2525");
                            PressKey(entry, VK_TAB);
                            Type(entry, "30");
                            PressKey(entry, VK_RETURN);
                        }},
                       {kListCaption, [](HWND list) { PressKey(list, VK_RETURN); }}},
                      [&] { ::SendMessageW(W(), WM_SYSCOMMAND, IDM_SERVER_LIST, 0); });
    // Three dialogs were answered: the list, the entry it opened, and the list again once the
    // entry had closed.
    ASSERT_EQ(answered, 3u);

    // The first server stays in "SMTP" and "Interval"; each has its subkey.
    EXPECT_EQ(key.String("SMTP"), L"first.example");
    EXPECT_EQ(key.Number("Interval"), 60);
    ASSERT_EQ(StoredSubkeys().size(), 2u);
    // The added server is found by its name, since its subkey is named by its id.
    const std::string added = SubkeyNamed("備援");
    EXPECT_EQ(store.String(added, "Address"), "127.0.0.1");
    EXPECT_EQ(store.Number(added, "Port"), 2525);
    EXPECT_EQ(store.Number(added, "Interval"), 30);
    // A server added from the list has monitoring on and takes Order 1, the place after the first
    // server.
    EXPECT_EQ(store.Number(added, "Monitoring"), 1);
    EXPECT_EQ(store.Number(added, "Order"), 1);
    // The console's settings still follow the first server, not the one just added.
    EXPECT_EQ(console->Settings().serverAddress, "first.example");

    // From the tray menu: the second row, Delete, Enter. Its subkey goes.
    const std::size_t removed = AnswerDialogs(
        {{kListCaption,
          [](HWND list) {
              // The second row is selected and focused by message, and the view is given the
              // keyboard focus so that Delete reaches it.
              const HWND view = ::GetDlgItem(list, IDC_SERVER_LIST_VIEW);
              LVITEMW state{};
              state.stateMask = LVIS_SELECTED | LVIS_FOCUSED;
              state.state = LVIS_SELECTED | LVIS_FOCUSED;
              ::SendMessageW(view, LVM_SETITEMSTATE, 1, reinterpret_cast<LPARAM>(&state));
              Focus(list);
              ::SetFocus(view);
              PressKey(list, VK_DELETE);
              PressKey(list, VK_RETURN);
          }}},
        [&] { ::SendMessageW(W(), WM_COMMAND, IDM_SERVER_LIST, 0); });
    ASSERT_EQ(removed, 1u);
    ASSERT_EQ(StoredSubkeys().size(), 1u);
    // The remaining subkey belongs to the first server, and the top-level SMTP value is unchanged.
    EXPECT_EQ(store.String("Servers\\" + StoredSubkeys()[0], "Address"), "first.example");
    EXPECT_EQ(key.String("SMTP"), L"first.example");
}

TEST_F(ServerListCommandTest, TheFirstServerIsTheOneTheSettingsDialogEdits) {
    Open();
    // A countdown well away from any interval makes a restart after the edit visible.
    console->Monitor().SetCountdown(7);
    // The list edits the first server: "SMTP" and "Interval" follow, and the count restarts.
    const std::size_t answered =
        AnswerDialogs({{kListCaption, [](HWND list) { Click(list, IDC_SERVER_EDIT); }},
                       {kEntryCaption,
                        [](HWND entry) {
                            // Only the address and the interval change; the other fields keep the
                            // values the entry opened with.
                            SetText(entry, IDC_SERVER_ADDRESS, "new.example");
                            SetText(entry, IDC_SERVER_INTERVAL, "30");
                            Click(entry, IDOK);
                        }},
                       {kListCaption, [](HWND list) { Click(list, IDOK); }}},
                      [&] { ::SendMessageW(W(), WM_COMMAND, IDM_SERVER_LIST, 0); });
    ASSERT_EQ(answered, 3u);
    // Editing the first server writes through to the top-level values and to the console's live
    // settings. The countdown restarts from 7 at the new interval of 30.
    EXPECT_EQ(key.String("SMTP"), L"new.example");
    EXPECT_EQ(key.Number("Interval"), 30);
    EXPECT_EQ(console->Settings().serverAddress, "new.example");
    EXPECT_EQ(console->Settings().monitorInterval, 30);
    EXPECT_EQ(console->Monitor().Countdown(), 30);

    // The settings dialog shows it, and what it stores the list shows.
    std::string shownAddress;
    std::string shownInterval;
    std::string listedAddress;
    const std::size_t round =
        AnswerDialogs({{L"設定",
                        [&](HWND settings) {
                            wchar_t text[64] = {};
                            ::GetDlgItemTextW(settings, IDC_SETTINGS_SERVER_ADDRESS, text, 64);
                            shownAddress = win::Narrow(text);
                            ::GetDlgItemTextW(settings, IDC_SETTINGS_INTERVAL, text, 64);
                            shownInterval = win::Narrow(text);
                            SetText(settings, IDC_SETTINGS_SERVER_ADDRESS, "other.example");
                            Click(settings, IDOK);
                        }}},
                      [&] {
                          ::SendMessageW(W(), WM_COMMAND, MAKEWPARAM(IDC_SETTINGS, BN_CLICKED),
                                         reinterpret_cast<LPARAM>(::GetDlgItem(W(), IDC_SETTINGS)));
                      });
    ASSERT_EQ(round, 1u);
    // The settings dialog shows exactly the address and interval the list's entry dialog stored.
    EXPECT_EQ(shownAddress, "new.example");
    EXPECT_EQ(shownInterval, "30");
    const std::size_t listed =
        AnswerDialogs({{kListCaption,
                        [&](HWND list) {
                            wchar_t text[64] = {};
                            LVITEMW item{};
                            // Subitem 1 is the address column, read into a 64-character buffer.
                            item.iSubItem = 1;
                            item.pszText = text;
                            item.cchTextMax = 64;
                            ::SendDlgItemMessageW(list, IDC_SERVER_LIST_VIEW, LVM_GETITEMTEXTW, 0,
                                                  reinterpret_cast<LPARAM>(&item));
                            listedAddress = win::Narrow(text);
                            Click(list, IDCANCEL);
                        }}},
                      [&] { ::SendMessageW(W(), WM_SYSCOMMAND, IDM_SERVER_LIST, 0); });
    ASSERT_EQ(listed, 1u);
    // The list shows the address the settings dialog stored, so both dialogs edit the same first
    // server.
    EXPECT_EQ(listedAddress, "other.example");
}

// What is filed under a removed server's id (its history, its password) must not pass to a
// server added later.
TEST_F(ServerListCommandTest, ANewServerNeverTakesTheIdOfAStoredOne) {
    // Nothing has been written to the store, yet the list read back holds one server, so the
    // pushed server becomes the second.
    std::vector<ServerEntry> servers = ReadStoredServerList(store);
    // An id of 0 leaves StoreServerList to assign one; the assigned id is written back into the
    // vector, which is read on the next line.
    servers.push_back(ServerEntry{0, "b", "10.0.0.2"});
    StoreServerList(store, servers);
    const std::uint32_t removedId = servers[1].id;
    EXPECT_NE(removedId, servers[0].id);

    servers.pop_back();
    servers.push_back(ServerEntry{0, "c", "10.0.0.3"});
    StoreServerList(store, servers);
    // After the second server is removed and another added, the new one gets an id above the
    // removed one rather than reusing it.
    EXPECT_GT(servers[1].id, removedId);
    // Reading back gives the same entries, ids included, so the ids assigned are the ones stored.
    EXPECT_EQ(ReadStoredServerList(store), servers);
    // The removed server's subkey is gone, leaving one for the first server and one for the new
    // one.
    EXPECT_EQ(StoredSubkeys().size(), 2u);
}

}  // namespace
}  // namespace pelorin
