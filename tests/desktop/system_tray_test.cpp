/*
 * Drives CSystemTray through its hidden window. Create adds the icon and the window, the tests
 * send the callback message to that window as the shell would, and FakeConsole records what
 * reaches the main window. IconPresent asks the shell whether it holds the icon by modifying its
 * tooltip, since NIM_MODIFY fails for an unknown icon. The menu tests watch the popup from a
 * second thread, which records what the menu shows and presses a key to close it.
 */
#include "desktop/system_tray_win32.h"
#include "resources/resource_ids.h"
#include "support/message_pump.h"
#include "win/text.h"
#include "win/window_base.h"

#include <gtest/gtest.h>

#include <windows.h>

#include <atomic>
#include <chrono>
#include <string>
#include <thread>
#include <vector>

namespace pelorin {
namespace {

// WM_USER (1024) + 111 = 1135, the value Create must store as the callback message.
constexpr UINT kCallback = WM_USER + 111;
constexpr char kTooltip[] = "郵件主機遠端監控服務\n雙擊滑鼠左鍵開啟視窗";

// A hidden top-level window standing in for the console: it records the commands it gets.
class FakeConsole : public win::WindowBase {
public:
    // Starts hidden at a known place and size, so the tests can see the visibility and foreground
    // changes the tray causes.
    FakeConsole() {
        CreateTopLevel(L"PelorinFakeConsole", L"fake console", WS_OVERLAPPEDWINDOW);
        ::SetWindowPos(Handle(), nullptr, 100, 100, 300, 200, SWP_NOZORDER | SWP_NOACTIVATE);
    }

    std::vector<int> commands;

protected:
    bool HandleMessage(UINT message, WPARAM wParam, LPARAM, LRESULT&) override {
        // Only WM_COMMAND ids are recorded, taken from the low word of wParam.
        if (message == WM_COMMAND) commands.push_back(LOWORD(wParam));
        return false;
    }
};

HICON AppIcon() {
    // LoadIconW hands back the same shared handle for the same resource, so handles can be
    // compared directly.
    return ::LoadIconW(::GetModuleHandleW(nullptr), MAKEINTRESOURCEW(IDI_APP));
}

bool IconPresent(const NOTIFYICONDATAW& record) {
    // The copy with only NIF_TIP changes nothing but the tooltip, so probing leaves the icon as it
    // was.
    NOTIFYICONDATAW probe = record;
    probe.uFlags = NIF_TIP;
    return ::Shell_NotifyIconW(NIM_MODIFY, &probe) != FALSE;
}

TEST(SystemTrayTest, CreateAddsTheIconWithAHiddenWindow) {
    CSystemTray tray;
    ASSERT_TRUE(tray.Create(kCallback, kTooltip, AppIcon(), IDR_TRAY_MENU));

    const HWND window = tray.Handle();
    ASSERT_NE(window, nullptr);
    wchar_t title[64] = {};
    ::GetWindowTextW(window, title, 64);
    EXPECT_STREQ(title, L"CSystemTray Dummy Window");
    EXPECT_FALSE(::IsWindowVisible(window));
    EXPECT_EQ(::GetParent(window), nullptr);
    RECT rect{};
    ::GetWindowRect(window, &rect);
    // The window has no size at all; it exists only to receive the callback.
    EXPECT_EQ(rect.right - rect.left, 0);
    EXPECT_EQ(rect.bottom - rect.top, 0);

    const NOTIFYICONDATAW& record = tray.Record();
    EXPECT_EQ(record.cbSize, sizeof(NOTIFYICONDATAW));
    EXPECT_EQ(record.hWnd, window);
    // 142 is the id the callback tests send as wParam; 1135 is kCallback.
    EXPECT_EQ(record.uID, 142u);
    EXPECT_EQ(record.uFlags, static_cast<UINT>(NIF_MESSAGE | NIF_ICON | NIF_TIP));
    EXPECT_EQ(record.uCallbackMessage, 1135u);
    EXPECT_EQ(record.hIcon, AppIcon());
    EXPECT_EQ(std::wstring(record.szTip), win::Widen(kTooltip));
    EXPECT_EQ(record.dwState, 0u);
    EXPECT_EQ(record.szInfo[0], L'\0');
    EXPECT_TRUE(IconPresent(record));
}

TEST(SystemTrayTest, LongTooltipIsCutBeforeASurrogatePair) {
    // 126 letters, then a character outside the basic plane whose second half would be
    // unit 128: only the letters fit.
    const std::string tooltip = std::string(126, 'a') + "\xF0\x9F\x93\xA7" + "tail";
    CSystemTray tray;
    ASSERT_TRUE(tray.Create(kCallback, tooltip, AppIcon(), IDR_TRAY_MENU));
    EXPECT_EQ(std::wstring(tray.Record().szTip), std::wstring(126, L'a'));
}

TEST(SystemTrayTest, DestroyRemovesIconAndWindow) {
    CSystemTray tray;
    ASSERT_TRUE(tray.Create(kCallback, kTooltip, AppIcon(), IDR_TRAY_MENU));
    const NOTIFYICONDATAW record = tray.Record();
    const HWND window = tray.Handle();
    tray.Destroy();
    EXPECT_FALSE(::IsWindow(window));
    EXPECT_FALSE(IconPresent(record));
    EXPECT_EQ(tray.Record().uFlags, 0u);
    tray.Destroy();  // again, as the destructor will: no harm
}

TEST(SystemTrayTest, IconComesBackWhenTheTaskbarIsCreatedAgain) {
    CSystemTray tray;
    ASSERT_TRUE(tray.Create(kCallback, kTooltip, AppIcon(), IDR_TRAY_MENU));
    NOTIFYICONDATAW record = tray.Record();
    ASSERT_TRUE(::Shell_NotifyIconW(NIM_DELETE, &record));  // the shell lost it
    ASSERT_FALSE(IconPresent(record));
    ::SendMessageW(tray.Handle(), ::RegisterWindowMessageW(L"TaskbarCreated"), 0, 0);
    EXPECT_TRUE(IconPresent(record));
}

TEST(SystemTrayTest, CallbackTable) {
    FakeConsole console;
    CSystemTray tray;
    ASSERT_TRUE(tray.Create(kCallback, kTooltip, AppIcon(), IDR_TRAY_MENU));
    const HWND trayWindow = tray.Handle();
    // As the shell does for this kind of icon, the icon id travels in wParam and the mouse event
    // in the low word of lParam.
    auto callback = [&](WPARAM id, UINT event) {
        return ::SendMessageW(trayWindow, kCallback, id, MAKELPARAM(event, 0));
    };

    // Without a main window there is nothing to act on.
    EXPECT_EQ(callback(142, WM_LBUTTONDBLCLK), 0);
    // SetMainWindow takes a function that returns the handle, not the handle itself.
    tray.SetMainWindow([&console] { return console.Handle(); });

    struct Case {
        const char* what;
        WPARAM id;
        UINT event;
        LRESULT result;
    };
    // 0 for an event not meant for icon 142, as before a main window was set; 1 for each event of
    // the icon that is handled without any action. None of these shows the console.
    const std::vector<Case> quiet = {
        {"foreign id, double click", 141, WM_LBUTTONDBLCLK, 0},
        {"foreign id, right release", 0, WM_RBUTTONUP, 0},
        {"single left click", 142, WM_LBUTTONDOWN, 1},
        {"left release", 142, WM_LBUTTONUP, 1},
        {"right press", 142, WM_RBUTTONDOWN, 1},
        {"right double click", 142, WM_RBUTTONDBLCLK, 1},
        {"mouse move", 142, WM_MOUSEMOVE, 1},
    };
    for (const Case& c : quiet) {
        EXPECT_EQ(callback(c.id, c.event), c.result) << c.what;
        EXPECT_FALSE(::IsWindowVisible(console.Handle())) << c.what;
    }

    // A left double click on icon 142 shows the console, brings it to the foreground and returns
    // 1.
    EXPECT_EQ(callback(142, WM_LBUTTONDBLCLK), 1);
    EXPECT_TRUE(::IsWindowVisible(console.Handle()));
    EXPECT_EQ(::GetForegroundWindow(), console.Handle());

    // Visible but behind another window: a double click brings it forward again.
    FakeConsole other;
    ::ShowWindow(other.Handle(), SW_SHOW);
    ::SetForegroundWindow(other.Handle());
    ASSERT_EQ(::GetForegroundWindow(), other.Handle());
    EXPECT_EQ(callback(142, WM_LBUTTONDBLCLK), 1);
    EXPECT_EQ(::GetForegroundWindow(), console.Handle());
    // Showing the console sends it no WM_COMMAND.
    EXPECT_TRUE(console.commands.empty());
}

// Watches for the tray menu from another thread, since TrackPopupMenu blocks the test's own
// thread until the menu closes.
struct MenuSeen {
    // Written last by the watcher thread, after the other fields; the test reads them only after
    // join.
    std::atomic<bool> seen{false};
    int itemCount = 0;
    UINT itemId = 0;
    std::wstring itemText;
    POINT origin{};
};

// Polls every 20 ms for up to 10 seconds for a visible window of the system menu class "#32768",
// reads its menu through MN_GETHMENU and posts the key. If no menu shows up, out.seen stays false.
std::thread WatchMenu(MenuSeen& out, WPARAM key) {
    return std::thread([&out, key] {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (std::chrono::steady_clock::now() < deadline) {
            const HWND menuWindow = ::FindWindowW(L"#32768", nullptr);
            if (menuWindow && ::IsWindowVisible(menuWindow)) {
                const auto menu =
                    reinterpret_cast<HMENU>(::SendMessageW(menuWindow, MN_GETHMENU, 0, 0));
                out.itemCount = ::GetMenuItemCount(menu);
                out.itemId = ::GetMenuItemID(menu, 0);
                wchar_t text[32] = {};
                ::GetMenuStringW(menu, 0, text, 32, MF_BYPOSITION);
                out.itemText = text;
                RECT rect{};
                ::GetWindowRect(menuWindow, &rect);
                out.origin = {rect.left, rect.top};
                out.seen = true;
                // Up from no selection wraps to the last item, the exit.
                if (key == VK_RETURN) {
                    ::PostMessageW(menuWindow, WM_KEYDOWN, VK_UP, 0);
                }
                ::PostMessageW(menuWindow, WM_KEYDOWN, key, 0);
                return;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
    });
}

TEST(SystemTrayTest, RightReleaseOpensTheMenuAtTheCursor) {
    FakeConsole console;
    CSystemTray tray;
    ASSERT_TRUE(tray.Create(kCallback, kTooltip, AppIcon(), IDR_TRAY_MENU));
    tray.SetMainWindow([&console] { return console.Handle(); });
    // Wine moves the pointer through the X server, and a motion still on its way from an
    // earlier test can put it back: wait until it stays where it was put.
    ASSERT_TRUE(testing::PumpUntil(
        [] {
            ::SetCursorPos(300, 250);
            testing::PumpFor(50);
            POINT cursor{};
            return ::GetCursorPos(&cursor) && cursor.x == 300 && cursor.y == 250;
        },
        5000));

    MenuSeen dismissed;
    // The watcher must run before SendMessageW, which returns only once the menu has closed.
    std::thread watcher = WatchMenu(dismissed, VK_ESCAPE);
    const LRESULT result =
        ::SendMessageW(tray.Handle(), kCallback, 142, MAKELPARAM(WM_RBUTTONUP, 0));
    watcher.join();
    EXPECT_EQ(result, 1);
    ASSERT_TRUE(dismissed.seen);
    EXPECT_EQ(dismissed.itemCount, 3);
    EXPECT_EQ(dismissed.itemId, static_cast<UINT>(IDM_SERVER_LIST));
    EXPECT_EQ(dismissed.itemText, L"伺服器清單(&L)...");
    // The menu opens with its top-left corner at the cursor, so its origin equals the position set
    // above.
    EXPECT_EQ(dismissed.origin.x, 300);
    EXPECT_EQ(dismissed.origin.y, 250);
    // The empty message that lets the next right click through is waiting for the console.
    MSG message;
    EXPECT_TRUE(::PeekMessageW(&message, console.Handle(), WM_NULL, WM_NULL, PM_REMOVE));
    testing::PumpMessages();
    EXPECT_TRUE(console.commands.empty()) << "Esc closes the menu without a command";

    // Choosing the item sends its command to the console as an ordinary command.
    MenuSeen chosen;
    // Return picks the item the up arrow reached; the pump afterwards lets any posted command
    // arrive before the check.
    watcher = WatchMenu(chosen, VK_RETURN);
    EXPECT_EQ(::SendMessageW(tray.Handle(), kCallback, 142, MAKELPARAM(WM_RBUTTONUP, 0)), 1);
    watcher.join();
    testing::PumpMessages();
    ASSERT_TRUE(chosen.seen);
    // Exactly one command, the exit, reaches the console.
    EXPECT_EQ(console.commands, std::vector<int>{ID_APP_EXIT});
}

TEST(SystemTrayTest, RightReleaseWithoutItsMenuDoesNothing) {
    FakeConsole console;
    CSystemTray tray;
    // No menu resource carries this id.
    ASSERT_TRUE(tray.Create(kCallback, kTooltip, AppIcon(), 4321));
    tray.SetMainWindow([&console] { return console.Handle(); });
    // The release, sent with 4321 in wParam, returns 0 and opens no menu.
    EXPECT_EQ(::SendMessageW(tray.Handle(), kCallback, 4321, MAKELPARAM(WM_RBUTTONUP, 0)), 0);
}

}  // namespace
}  // namespace pelorin
