// The console window with several servers: the server strip appears with two and goes with
// one (the window then exactly as a one-server console), and "/server NAME" picks.

#include "console/console_dialog_win32.h"
#include "console/console_layout.h"
#include "console/server_list_store_win32.h"
#include "console_test_support.h"
#include "resources/resource_ids.h"
#include "support/child_rect.h"
#include "win/text.h"
#include "win/window_text.h"

#include <gtest/gtest.h>

#include <commctrl.h>
#include <windows.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

namespace pelorin {
namespace {

using testing::AnswerDialogs;
using testing::MessageBoxWatcher;
using testing::PrivateSettingsKey;
using testing::PumpMessages;
using testing::PumpUntil;

// The window's client size, its smallest size and every template control's place.
struct Shape {
    RECT client{};
    int minHeight = 0;
    std::map<int, RECT> controls;
};

bool operator==(const RECT& a, const RECT& b) {
    return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
}

std::wstring CellText(HWND list, int row, int column) {
    wchar_t text[128] = {};
    LVITEMW item{};
    item.iSubItem = column;
    item.pszText = text;
    item.cchTextMax = 128;
    ::SendMessageW(list, LVM_GETITEMTEXTW, row, reinterpret_cast<LPARAM>(&item));
    return text;
}

class ServerStripTest : public ::testing::Test {
protected:
    ServerStripTest()
        : key("PelorinServerStripTest-" + std::to_string(::GetCurrentProcessId())),
          store(key.Path()) {
        store.WriteString("SMTP", "127.0.0.1");
    }

    void Open() {
        console = std::make_unique<ConsoleDialog>(store);
        ASSERT_TRUE(console->CreateModeless(nullptr));
        ::ShowWindow(W(), SW_SHOW);
        PumpMessages();
    }
    HWND W() const { return console->Handle(); }
    HWND Strip() const { return ::GetDlgItem(W(), IDC_SERVER_STRIP); }

    Shape ShapeNow() const {
        Shape shape;
        ::GetClientRect(W(), &shape.client);
        shape.minHeight = console->MinTrackHeight();
        std::vector<int> ids = {IDC_PANE, IDC_STATUS_LINE, IDC_RESTART};
        for (const ButtonIcon& button : kConsoleButtonIcons) ids.push_back(button.controlId);
        for (const int frame : kConsoleFrameIds) ids.push_back(frame);
        for (const int id : ids) shape.controls[id] = testing::ChildRect(::GetDlgItem(W(), id));
        return shape;
    }

    // The server list dialog from the system menu: the second row removed, then OK.
    void RemoveSecondServer() {
        const std::size_t answered = AnswerDialogs(
            {{L"伺服器清單",
              [](HWND list) {
                  const HWND view = ::GetDlgItem(list, IDC_SERVER_LIST_VIEW);
                  LVITEMW state{};
                  state.stateMask = LVIS_SELECTED | LVIS_FOCUSED;
                  state.state = LVIS_SELECTED | LVIS_FOCUSED;
                  ::SendMessageW(view, LVM_SETITEMSTATE, 1, reinterpret_cast<LPARAM>(&state));
                  ::SendMessageW(list, WM_COMMAND, MAKEWPARAM(IDC_SERVER_REMOVE, BN_CLICKED),
                                 reinterpret_cast<LPARAM>(::GetDlgItem(list, IDC_SERVER_REMOVE)));
                  ::PostMessageW(list, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), 0);
              }}},
            [&] { ::SendMessageW(W(), WM_SYSCOMMAND, IDM_SERVER_LIST, 0); });
        ASSERT_EQ(answered, 1u);
    }

    PrivateSettingsKey key;
    SettingsStore store;
    std::unique_ptr<ConsoleDialog> console;
};

TEST_F(ServerStripTest, TwoServersShowTheStripAndBackToOneTheWindowIsAsBefore) {
    Open();
    EXPECT_EQ(Strip(), nullptr);
    const Shape one = ShapeNow();
    console.reset();

    std::vector<ServerEntry> two = {{0, "", "127.0.0.1", 25}, {0, "備援", "127.0.0.2", 2525}};
    StoreServerList(store, two);
    Open();
    ASSERT_NE(Strip(), nullptr);
    EXPECT_EQ(win::WindowText(::GetDlgItem(W(), IDC_SERVER_STRIP_LABEL)), "伺服器(&V)");
    ASSERT_EQ(::SendMessageW(Strip(), LVM_GETITEMCOUNT, 0, 0), 2);
    EXPECT_EQ(CellText(Strip(), 0, 0), L"127.0.0.1");
    EXPECT_EQ(CellText(Strip(), 0, 1), L"127.0.0.1:25");
    EXPECT_EQ(CellText(Strip(), 1, 0), L"備援");
    EXPECT_EQ(CellText(Strip(), 1, 1), L"127.0.0.2:2525");
    EXPECT_EQ(CellText(Strip(), 1, 2), L"尚未偵測");
    EXPECT_EQ(console->Strip().Selected(), 0u);

    // The window grows by the band; what is under the banner row moves down by as much, at its
    // size; the banner row stays; the strip lies between them.
    const int band = ServerStrip::BandHeight(console->Dpi());
    const Shape shown = ShapeNow();
    EXPECT_EQ(shown.client.bottom, one.client.bottom + band);
    EXPECT_EQ(shown.client.right, one.client.right);
    EXPECT_EQ(shown.minHeight, one.minHeight + band);
    for (const auto& [id, rect] : one.controls) {
        const bool bannerRow = id == IDC_STATUS_LINE || id == IDC_GROUP_AUTO_MONITOR;
        RECT expected = rect;
        if (!bannerRow) ::OffsetRect(&expected, 0, band);
        EXPECT_TRUE(shown.controls.at(id) == expected) << "control " << id;
    }
    const RECT list = testing::ChildRect(Strip());
    EXPECT_GE(testing::ChildRect(::GetDlgItem(W(), IDC_SERVER_STRIP_LABEL)).top,
              one.controls.at(IDC_GROUP_AUTO_MONITOR).bottom);
    EXPECT_LE(list.bottom, shown.controls.at(IDC_GROUP_MESSAGES).top);

    // The fleet monitor's report reaches the row of its server, and only that one.
    EXPECT_TRUE(console->SetServerState(two[1].id, "無法連線", ServerSeverity::kFailing));
    EXPECT_FALSE(console->SetServerState(9999, "?", ServerSeverity::kGood));
    EXPECT_EQ(CellText(Strip(), 1, 2), L"無法連線");
    EXPECT_EQ(console->Strip().StateSeverity(1), ServerSeverity::kFailing);
    ::UpdateWindow(W());
    EXPECT_FALSE(
        testing::SaveScreenshot(PELORIN_CONSOLE_SCREENSHOTS, "console-two-servers").empty());

    // Resized, the strip spans the wider window.
    RECT window{};
    ::GetWindowRect(W(), &window);
    ::SetWindowPos(W(), nullptr, 0, 0, window.right - window.left + 100, window.bottom - window.top,
                   SWP_NOMOVE | SWP_NOZORDER);
    EXPECT_EQ(testing::ChildRect(Strip()).right, list.right + 100);
    ::SetWindowPos(W(), nullptr, 0, 0, window.right - window.left, window.bottom - window.top,
                   SWP_NOMOVE | SWP_NOZORDER);

    // Back to one server: no strip, and the window as a one-server console's.
    RemoveSecondServer();
    EXPECT_EQ(Strip(), nullptr);
    EXPECT_EQ(::GetDlgItem(W(), IDC_SERVER_STRIP_LABEL), nullptr);
    const Shape back = ShapeNow();
    EXPECT_TRUE(back.client == one.client);
    EXPECT_EQ(back.minHeight, one.minHeight);
    for (const auto& [id, rect] : one.controls)
        EXPECT_TRUE(back.controls.at(id) == rect) << "control " << id;
}

// "/server NAME" and a second start's request name a server as the list compares names; an
// unknown name is refused in a message box and changes nothing.
TEST_F(ServerStripTest, AServerAskedForByNameIsPickedAndAnUnknownNameChangesNothing) {
    std::vector<ServerEntry> two = {{0, "", "127.0.0.1", 25}, {0, "Backup", "127.0.0.2", 2525}};
    StoreServerList(store, two);
    console = std::make_unique<ConsoleDialog>(store);
    console->RequestServer("BACKUP");  // as the program asks before the window exists
    ASSERT_TRUE(console->CreateModeless(nullptr));
    ::ShowWindow(W(), SW_SHOW);
    PumpMessages();
    EXPECT_EQ(console->PickedServer(), 1u);
    EXPECT_EQ(console->Strip().Selected(), 1u);

    MessageBoxWatcher boxes;
    boxes.Ignore(W());
    console->RequestServer("nowhere");
    PumpUntil([&] { return !boxes.Seen().empty(); });
    ASSERT_EQ(boxes.Seen().size(), 1u);
    EXPECT_NE(boxes.Seen()[0].text.find("「nowhere」"), std::string::npos) << boxes.Seen()[0].text;
    EXPECT_EQ(console->PickedServer(), 1u);

    // A second start sends the name to the running window; the nameless first server goes
    // by its address.
    std::string name = "127.0.0.1";
    COPYDATASTRUCT data{kServerRequestTag, static_cast<DWORD>(name.size()), name.data()};
    EXPECT_EQ(::SendMessageW(W(), WM_COPYDATA, 0, reinterpret_cast<LPARAM>(&data)), TRUE);
    PumpMessages();
    EXPECT_EQ(console->PickedServer(), 0u);
    EXPECT_EQ(console->Strip().Selected(), 0u);
}

}  // namespace
}  // namespace pelorin
