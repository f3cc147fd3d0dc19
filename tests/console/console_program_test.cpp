// The real Pelorin.exe under Wine. Each test runs a copy with a name of its own: the settings
// key follows the program's base name, so the copy reads and writes a private key.

#include "console/server_list_store_win32.h"
#include "console/settings_store_win32.h"
#include "console_test_support.h"
#include "resources/resource_ids.h"
#include "win/text.h"

#include <gtest/gtest.h>

#include <windows.h>
#include <commctrl.h>
#include <shellapi.h>

#include <string>
#include <vector>

namespace pelorin {
namespace {

using testing::PrivateSettingsKey;

constexpr wchar_t kConsoleTitle[] = L"Tarvose Mail Server 4.0 - 遠端管理工具";
constexpr wchar_t kTrayTitle[] = L"CSystemTray Dummy Window";
constexpr UINT kTrayCallback = WM_USER + 111;

struct FoundWindows {
    DWORD processId = 0;
    HWND console = nullptr;
    HWND tray = nullptr;
};

BOOL CALLBACK CollectWindow(HWND window, LPARAM context) {
    auto* found = reinterpret_cast<FoundWindows*>(context);
    DWORD owner = 0;
    ::GetWindowThreadProcessId(window, &owner);
    if (owner != found->processId) return TRUE;
    wchar_t title[128] = {};
    ::GetWindowTextW(window, title, 128);
    if (std::wstring(title) == kConsoleTitle) found->console = window;
    if (std::wstring(title) == kTrayTitle) found->tray = window;
    return TRUE;
}

bool IconPresent(HWND trayWindow) {
    NOTIFYICONDATAW probe{};
    probe.cbSize = sizeof(probe);
    probe.hWnd = trayWindow;
    probe.uID = 142;
    return ::Shell_NotifyIconW(NIM_MODIFY, &probe) != FALSE;
}

bool Launch(const std::wstring& program, PROCESS_INFORMATION& started,
            const std::wstring& arguments = {}) {
    STARTUPINFOW startup{};
    startup.cb = sizeof(startup);
    std::wstring commandLine = L"\"" + program + L"\"";
    if (!arguments.empty()) commandLine += L" " + arguments;
    return ::CreateProcessW(program.c_str(), commandLine.data(), nullptr, nullptr, FALSE, 0,
                            nullptr, nullptr, &startup, &started) != FALSE;
}

// The exit code, or -1 when the process did not end in time (it is then ended).
long ExitCodeWithin(HANDLE process, DWORD milliseconds) {
    if (::WaitForSingleObject(process, milliseconds) != WAIT_OBJECT_0) {
        ::TerminateProcess(process, 99);
        ::WaitForSingleObject(process, 10000);
        return -1;
    }
    DWORD code = 0;
    ::GetExitCodeProcess(process, &code);
    return static_cast<long>(code);
}

void CloseProcess(PROCESS_INFORMATION& started) {
    if (!started.hProcess) return;
    ::CloseHandle(started.hProcess);
    ::CloseHandle(started.hThread);
    started = {};
}

// Waits for the process's console window (and tray window when asked).
void FindWindowsOf(FoundWindows& found, bool withTray) {
    for (int waited = 0; waited < 20000 && !(found.console && (found.tray || !withTray));
         waited += 50) {
        ::Sleep(50);
        ::EnumWindows(&CollectWindow, reinterpret_cast<LPARAM>(&found));
    }
}

class ConsoleProgramTest : public ::testing::Test {
protected:
    ConsoleProgramTest() : programName(ProgramName()), key(programName) {}

    static std::string ProgramName() {
        const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
        return std::string("PelorinProgram") + info->name();
    }

    void SetUp() override {
        copy = testing::TestDirectory() + win::Widen(programName) + L".exe";
        ASSERT_TRUE(
            ::CopyFileW((testing::TestDirectory() + L"Pelorin.exe").c_str(), copy.c_str(), FALSE));
    }
    void TearDown() override {
        if (process.hProcess) ExitCodeWithin(process.hProcess, 0);
        CloseProcess(process);
        ::DeleteFileW(copy.c_str());
    }

    // Starts the copy and waits for its console window and tray window.
    void Start(const std::wstring& arguments = {}) {
        ASSERT_TRUE(Launch(copy, process, arguments));
        found.processId = process.dwProcessId;
        FindWindowsOf(found, true);
        ASSERT_NE(found.console, nullptr);
        ASSERT_NE(found.tray, nullptr);
        // Let the window's first messages (a posted minimise among them) be handled.
        ::WaitForInputIdle(process.hProcess, 5000);
        ::Sleep(500);
    }

    // Waits for the program to end; its exit code, or -1 when it did not end.
    long WaitForExit() { return ExitCodeWithin(process.hProcess, 20000); }

    std::string programName;
    PrivateSettingsKey key;
    std::wstring copy;
    PROCESS_INFORMATION process{};
    FoundWindows found;
};

TEST_F(ConsoleProgramTest, FirstStartShowsTheWelcomeAndTheCloseBoxWritesVersion) {
    Start();
    EXPECT_TRUE(::IsWindowVisible(found.console));
    EXPECT_FALSE(::IsWindowVisible(found.tray));
    EXPECT_TRUE(IconPresent(found.tray));
    const HWND list = ::GetDlgItem(found.console, 1000);
    EXPECT_EQ(::SendMessageW(list, LB_GETCOUNT, 0, 0), 2);
    EXPECT_FALSE(key.HasValue("Version"));
    // The monitor's first tick finds no server set.
    std::wstring status;
    for (int waited = 0; waited < 5000 && status != L"未指定郵件主機位址..."; waited += 100) {
        ::Sleep(100);
        wchar_t text[64] = {};
        ::GetWindowTextW(::GetDlgItem(found.console, 1040), text, 64);
        status = text;
    }
    EXPECT_EQ(status, L"未指定郵件主機位址...");
    EXPECT_FALSE(testing::SaveScreenshot(PELORIN_CONSOLE_SCREENSHOTS, "console-program").empty());

    ::PostMessageW(found.console, WM_SYSCOMMAND, SC_CLOSE, 0);
    EXPECT_EQ(WaitForExit(), 0);
    EXPECT_EQ(key.Number("Version"), 1);
    // Only "Version": the settings are written by the settings command alone.
    EXPECT_FALSE(key.HasValue("SMTP"));
    EXPECT_FALSE(key.HasValue("Interval"));
    EXPECT_FALSE(IconPresent(found.tray)) << "the tray icon goes with the program";
}

TEST_F(ConsoleProgramTest, StartsInTheTrayComesBackOnDoubleClickAndExitsFromTheTrayMenu) {
    {
        HKEY settings = nullptr;
        ASSERT_EQ(::RegCreateKeyExW(HKEY_CURRENT_USER, win::Widen(key.Path()).c_str(), 0, nullptr,
                                    0, KEY_WRITE, nullptr, &settings, nullptr),
                  ERROR_SUCCESS);
        const DWORD one = 1;
        const DWORD zero = 0;
        ::RegSetValueExW(settings, L"StartInTray", 0, REG_DWORD,
                         reinterpret_cast<const BYTE*>(&one), sizeof(one));
        ::RegSetValueExW(settings, L"Interval", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&zero),
                         sizeof(zero));
        ::RegCloseKey(settings);
    }
    Start();
    EXPECT_FALSE(::IsWindowVisible(found.console)) << "only the tray icon is left";
    EXPECT_TRUE(IconPresent(found.tray));

    EXPECT_EQ(::SendMessageW(found.tray, kTrayCallback, 141, WM_LBUTTONDBLCLK), 0);
    EXPECT_FALSE(::IsWindowVisible(found.console));
    EXPECT_EQ(::SendMessageW(found.tray, kTrayCallback, 142, WM_LBUTTONDBLCLK), 1);
    EXPECT_TRUE(::IsWindowVisible(found.console));

    // The tray menu's "結束" reaches the console as a command and ends the program.
    ::PostMessageW(found.console, WM_COMMAND, MAKEWPARAM(57665, 0), 0);
    EXPECT_EQ(WaitForExit(), 0);
    EXPECT_EQ(key.Number("Version"), 1);
    EXPECT_FALSE(IconPresent(found.tray));
}

// A second start of the same name hands over to the running console and ends; a copy under
// another name has settings of its own and runs beside it.
TEST_F(ConsoleProgramTest, ASecondStartBringsTheRunningConsoleForwardAndEnds) {
    Start();
    ::PostMessageW(found.console, WM_SYSCOMMAND, SC_MINIMIZE, 0);
    for (int waited = 0; waited < 5000 && ::IsWindowVisible(found.console); waited += 50)
        ::Sleep(50);
    ASSERT_FALSE(::IsWindowVisible(found.console)) << "in the tray";

    PROCESS_INFORMATION second{};
    ASSERT_TRUE(Launch(copy, second));
    EXPECT_EQ(ExitCodeWithin(second.hProcess, 10000), 0) << "the second start ends at once";
    CloseProcess(second);
    for (int waited = 0; waited < 5000 && !::IsWindowVisible(found.console); waited += 50)
        ::Sleep(50);
    EXPECT_TRUE(::IsWindowVisible(found.console)) << "out of the tray";
    EXPECT_TRUE(IconPresent(found.tray)) << "the first console's icon is still there";
    EXPECT_EQ(::WaitForSingleObject(process.hProcess, 0), static_cast<DWORD>(WAIT_TIMEOUT));

    // Another name: its own console, which does not end by itself.
    const std::wstring other = testing::TestDirectory() + win::Widen(programName) + L"Other.exe";
    ASSERT_TRUE(::CopyFileW(copy.c_str(), other.c_str(), FALSE));
    PrivateSettingsKey otherKey(programName + "Other");
    PROCESS_INFORMATION otherProcess{};
    ASSERT_TRUE(Launch(other, otherProcess));
    FoundWindows otherFound;
    otherFound.processId = otherProcess.dwProcessId;
    FindWindowsOf(otherFound, false);
    EXPECT_NE(otherFound.console, nullptr);
    EXPECT_EQ(::WaitForSingleObject(otherProcess.hProcess, 0), static_cast<DWORD>(WAIT_TIMEOUT));
    if (otherFound.console) ::PostMessageW(otherFound.console, WM_SYSCOMMAND, SC_CLOSE, 0);
    EXPECT_EQ(ExitCodeWithin(otherProcess.hProcess, 10000), 0);
    CloseProcess(otherProcess);
    ::DeleteFileW(other.c_str());

    ::PostMessageW(found.console, WM_SYSCOMMAND, SC_CLOSE, 0);
    EXPECT_EQ(WaitForExit(), 0);
}

// The row of the running console's server strip that is selected; -1 for none.
int PickedRow(HWND console) {
    return static_cast<int>(::SendMessageW(::GetDlgItem(console, IDC_SERVER_STRIP), LVM_GETNEXTITEM,
                                           static_cast<WPARAM>(-1), LVNI_SELECTED));
}

bool PickedRowBecomes(HWND console, int row) {
    for (int waited = 0; waited < 5000 && PickedRow(console) != row; waited += 50) ::Sleep(50);
    return PickedRow(console) == row;
}

struct OwnedBox {
    HWND owner = nullptr;
    HWND box = nullptr;
};

BOOL CALLBACK FindOwnedBox(HWND window, LPARAM context) {
    auto* search = reinterpret_cast<OwnedBox*>(context);
    if (::GetWindow(window, GW_OWNER) != search->owner || !::IsWindowVisible(window)) return TRUE;
    search->box = window;
    return FALSE;
}

// The message box the console shows; null when none came up in time.
HWND MessageBoxOver(HWND console) {
    OwnedBox search{console};
    for (int waited = 0; waited < 5000 && !search.box; waited += 50) {
        ::Sleep(50);
        ::EnumWindows(&FindOwnedBox, reinterpret_cast<LPARAM>(&search));
    }
    return search.box;
}

// "/server NAME" picks at the start and, from a second start, in the running console; an
// unknown name is refused in the running console's message box and picks nothing.
TEST_F(ConsoleProgramTest, TheServerSwitchPicksAtStartAndInTheRunningConsole) {
    {
        const SettingsStore store(key.Path());
        store.WriteString("SMTP", "127.0.0.1");
        std::vector<ServerEntry> servers = {{0, "", "127.0.0.1", 25},
                                            {0, "Backup", "127.0.0.2", 2525}};
        StoreServerList(store, servers);
    }
    Start(L"/server backup");
    EXPECT_TRUE(PickedRowBecomes(found.console, 1));

    const auto secondStart = [this](const std::wstring& arguments) {
        PROCESS_INFORMATION second{};
        ASSERT_TRUE(Launch(copy, second, arguments));
        EXPECT_EQ(ExitCodeWithin(second.hProcess, 10000), 0) << "the second start ends at once";
        CloseProcess(second);
    };
    secondStart(L"/server nowhere");
    const HWND box = MessageBoxOver(found.console);
    ASSERT_NE(box, nullptr);
    wchar_t text[256] = {};
    ::GetWindowTextW(::GetDlgItem(box, 0xFFFF), text, 256);  // the box's message
    EXPECT_NE(std::wstring(text).find(L"「nowhere」"), std::wstring::npos) << win::Narrow(text);
    ::PostMessageW(box, WM_COMMAND, IDOK, 0);
    EXPECT_EQ(PickedRow(found.console), 1) << "nothing changed";

    secondStart(L"/server 127.0.0.1");
    EXPECT_TRUE(PickedRowBecomes(found.console, 0));

    ::PostMessageW(found.console, WM_SYSCOMMAND, SC_CLOSE, 0);
    EXPECT_EQ(WaitForExit(), 0);
}

}  // namespace
}  // namespace pelorin
