// The real Pelorin.exe under Wine. Each test runs a copy with a name of its own: the settings
// key follows the program's base name, so the copy reads and writes a private key.

#include "console_test_support.h"
#include "win/text.h"

#include <gtest/gtest.h>

#include <windows.h>
#include <shellapi.h>

#include <string>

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
        if (process.hProcess) {
            if (::WaitForSingleObject(process.hProcess, 0) == WAIT_TIMEOUT) {
                ::TerminateProcess(process.hProcess, 99);
                ::WaitForSingleObject(process.hProcess, 10000);
            }
            ::CloseHandle(process.hProcess);
            ::CloseHandle(process.hThread);
        }
        ::DeleteFileW(copy.c_str());
    }

    // Starts the copy and waits for its console window and tray window.
    void Start() {
        STARTUPINFOW startup{};
        startup.cb = sizeof(startup);
        std::wstring commandLine = L"\"" + copy + L"\"";
        ASSERT_TRUE(::CreateProcessW(copy.c_str(), commandLine.data(), nullptr, nullptr, FALSE, 0,
                                     nullptr, nullptr, &startup, &process));
        found.processId = process.dwProcessId;
        for (int waited = 0; waited < 20000 && !(found.console && found.tray); waited += 50) {
            ::Sleep(50);
            ::EnumWindows(&CollectWindow, reinterpret_cast<LPARAM>(&found));
        }
        ASSERT_NE(found.console, nullptr);
        ASSERT_NE(found.tray, nullptr);
        // Let the window's first messages (a posted minimise among them) be handled.
        ::WaitForInputIdle(process.hProcess, 5000);
        ::Sleep(500);
    }

    // Waits for the program to end; its exit code, or -1 when it did not end.
    long WaitForExit() {
        if (::WaitForSingleObject(process.hProcess, 20000) != WAIT_OBJECT_0) return -1;
        DWORD code = 0;
        ::GetExitCodeProcess(process.hProcess, &code);
        return static_cast<long>(code);
    }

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

}  // namespace
}  // namespace pelorin
