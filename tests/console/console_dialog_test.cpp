// The real console window, created modeless from template 102 with a private settings key.

#include "console/console_dialog_win32.h"
#include "console/pane_menu_win32.h"
#include "console/pane_text.h"
#include "core/console_settings.h"
#include "console_test_support.h"
#include "desktop/startup_shortcut_win32.h"
#include "desktop/system_tray_win32.h"
#include "resources/resource_ids.h"
#include "win/text.h"

#include <gtest/gtest.h>

#include <windows.h>
#include <objbase.h>
#include <shlobj.h>
#include <shobjidl.h>

#include <fstream>
#include <functional>
#include <iterator>
#include <memory>
#include <regex>
#include <vector>
#include <optional>
#include <string>

namespace pelorin {
namespace {

using testing::AnswerDialog;
using testing::ClipboardText;
using testing::PrivateSettingsKey;
using testing::PumpFor;
using testing::PumpMessages;
using testing::TimerRunning;

// Fixture for one console window per test, with its settings kept under a registry key named after
// the process id, so parallel test processes never read each other's values.
class ConsoleDialogTest : public ::testing::Test {
protected:
    // Members are built in declaration order, so `key` exists before `store` is handed
    // `key.Path()`; reordering the fields below would break this.
    ConsoleDialogTest()
        : key("PelorinDialogTest-" + std::to_string(::GetCurrentProcessId())), store(key.Path()) {}

    // `beforeWindow` acts on the console object before its window is made.
    void Open(const std::function<void()>& beforeWindow = {}) {
        // The console object is made from `store` first, so `beforeWindow` can plant state that
        // window creation is then expected to reset, as FirstStartWithoutAKey does with a
        // remembered password.
        console = std::make_unique<ConsoleDialog>(store);
        if (beforeWindow) beforeWindow();
        // A fatal assertion here only returns from Open; the calling test carries on, and later
        // checks then fail against a null window.
        ASSERT_TRUE(console->CreateModeless(nullptr));
        // Handles whatever window creation posted before the test inspects the window.
        PumpMessages();
    }
    HWND W() const { return console->Handle(); }
    // The monitor counts as running only when the timer with AutoMonitor's id is set with
    // AutoMonitor's period.
    bool MonitorRunning() const {
        return TimerRunning(W(), AutoMonitor::kMonitorTimerId, AutoMonitor::kMonitorPeriodMs);
    }
    // Builds WM_COMMAND as a real button sends it: the id in the low word, BN_CLICKED in the high
    // word and the control's handle in lParam.
    void Click(int id) {
        ::SendMessageW(W(), WM_COMMAND, MAKEWPARAM(id, BN_CLICKED),
                       reinterpret_cast<LPARAM>(::GetDlgItem(W(), id)));
    }
    // Reads one list row. LB_GETTEXTLEN gives the length without the terminator, so one more is
    // allocated for the NUL that LB_GETTEXT writes. A 5-character row gets a 6-character buffer
    // that is cut back to 5. An error result, which is negative, leaves an empty string.
    std::wstring ListText(int index) const {
        const HWND list = ::GetDlgItem(W(), IDC_PANE);
        std::wstring text(static_cast<size_t>(::SendMessageW(list, LB_GETTEXTLEN, index, 0)) + 1,
                          L'\0');
        const auto length =
            ::SendMessageW(list, LB_GETTEXT, index, reinterpret_cast<LPARAM>(text.data()));
        text.resize(length > 0 ? static_cast<size_t>(length) : 0);
        return text;
    }

    // Reads at most 127 characters plus the terminator; longer status text comes back cut short.
    std::wstring StatusText() const {
        wchar_t text[128] = {};
        ::GetDlgItemTextW(W(), IDC_STATUS_LINE, text, 128);
        return text;
    }

    // Declared before `store` on purpose; see the constructor.
    PrivateSettingsKey key;
    SettingsStore store;
    std::unique_ptr<ConsoleDialog> console;
};

// A fresh key must give the defaults: interval 120, tray and startup flags 0, an empty server
// address, and a running 120-second countdown.
TEST_F(ConsoleDialogTest, FirstStartWithoutAKey) {
    Open([this] { console->Commands().RememberAdminPassword("left over"); });
    EXPECT_EQ(console->Settings().serverAddress, "");
    EXPECT_EQ(console->Settings().monitorInterval, 120);
    EXPECT_EQ(console->Settings().startInTray, 0);
    EXPECT_EQ(console->Settings().launchOnStartup, 0);
    EXPECT_EQ(console->Monitor().Countdown(), 120);
    EXPECT_TRUE(MonitorRunning());
    // The password planted before the window was made is gone, so creation clears it.
    EXPECT_EQ(console->Commands().RememberedAdminPassword(), "");
    EXPECT_EQ(console->Commands().Session(), nullptr);
    EXPECT_EQ(console->Commands().EnteredPassword(), "");
    // Opening only reads; no value may appear in the key until a setting is saved.
    EXPECT_FALSE(key.HasValue("Version")) << "nothing is written at start";

    // The pane: the blue welcome line under its stamp, then the separator, selected.
    const auto& entries = console->Pane().Model().Entries();
    // Two rows before anything happens: the welcome line and a separator.
    ASSERT_EQ(entries.size(), 2u);
    // Rows begin with a bracketed stamp; the first 11 characters are skipped so only the message
    // is compared.
    EXPECT_EQ(entries[0].text.substr(0, 1), "[");
    EXPECT_EQ(entries[0].text.substr(11), "歡迎使用 Tarvose Mail Server 遠端管理工具！");
    EXPECT_EQ(entries[0].colour, RgbColour(0, 0, 255));
    // The separator is exactly 381 dashes; a pane row added later is compared against this text.
    EXPECT_EQ(entries[1].text, std::string(381, '-'));
    const HWND list = ::GetDlgItem(W(), IDC_PANE);
    EXPECT_EQ(::SendMessageW(list, LB_GETCOUNT, 0, 0), 2);
    // The separator row, index 1, is the one selected.
    EXPECT_EQ(::SendMessageW(list, LB_GETCURSEL, 0, 0), 1);
    EXPECT_EQ(ListText(0).substr(11), L"歡迎使用 Tarvose Mail Server 遠端管理工具！");

    // The window: sizing frame and clip-children added, its icons, the About item.
    const LONG style = ::GetWindowLongW(W(), GWL_STYLE);
    // Both style bits are checked together so that a window missing either one fails.
    EXPECT_EQ(style & (WS_THICKFRAME | WS_CLIPCHILDREN), WS_THICKFRAME | WS_CLIPCHILDREN);
    EXPECT_NE(::SendMessageW(W(), WM_GETICON, ICON_BIG, 0), 0);
    EXPECT_NE(::SendMessageW(W(), WM_GETICON, ICON_SMALL, 0), 0);
    const HMENU systemMenu = ::GetSystemMenu(W(), FALSE);
    const int items = ::GetMenuItemCount(systemMenu);
    // At least six items are needed for the separator, the four list commands and About, all
    // counted back from the end.
    ASSERT_GE(items, 6);
    EXPECT_EQ(::GetMenuItemID(systemMenu, items - 1), static_cast<UINT>(IDM_ABOUT));
    wchar_t about[32] = {};
    ::GetMenuStringW(systemMenu, items - 1, about, 32, MF_BYPOSITION);
    EXPECT_STREQ(about, L"關於(A)...");
    // The account list's, the import's and the password policy's items sit between the server
    // list's and About.
    EXPECT_EQ(::GetMenuItemID(systemMenu, items - 5), static_cast<UINT>(IDM_SERVER_LIST));
    wchar_t serverList[32] = {};
    ::GetMenuStringW(systemMenu, items - 5, serverList, 32, MF_BYPOSITION);
    EXPECT_STREQ(serverList, L"伺服器清單(&L)...");
    EXPECT_EQ(::GetMenuItemID(systemMenu, items - 4), static_cast<UINT>(IDM_ACCOUNT_LIST));
    EXPECT_EQ(::GetMenuItemID(systemMenu, items - 3), static_cast<UINT>(IDM_ACCOUNT_IMPORT));
    EXPECT_EQ(::GetMenuItemID(systemMenu, items - 2), static_cast<UINT>(IDM_PASSWORD_POLICY));
    // MIIM_FTYPE asks only for the item's type, which is enough to see the separator flag at
    // position items-6.
    MENUITEMINFOW separator{};
    separator.cbSize = sizeof(separator);
    separator.fMask = MIIM_FTYPE;
    ::GetMenuItemInfoW(systemMenu, items - 6, TRUE, &separator);
    EXPECT_TRUE(separator.fType & MFT_SEPARATOR);
    // The restart button starts hidden.
    EXPECT_FALSE(::IsWindowVisible(::GetDlgItem(W(), IDC_RESTART)));

    // Centred on the screen's work area.
    RECT window{};
    ::GetWindowRect(W(), &window);
    RECT area{};
    ::SystemParametersInfoW(SPI_GETWORKAREA, 0, &area, 0);
    // Doubled centres are compared so no halving and rounding is needed; a tolerance of 2 in
    // doubled units is one pixel of real offset.
    EXPECT_LE(std::abs((window.left + window.right) - (area.left + area.right)), 2);
    EXPECT_LE(std::abs((window.top + window.bottom) - (area.top + area.bottom)), 2);

    ::ShowWindow(W(), SW_SHOW);
    // The window is shown only now, after the checks that need it hidden, so that it can be
    // captured; the helper must give back a non-empty result.
    EXPECT_FALSE(testing::SaveScreenshot(PELORIN_CONSOLE_SCREENSHOTS, "console-first-start").empty());
}

// An interval of 0 read from the key leaves the timer off and puts the disabled message on the
// status line. A stored LaunchOnStartup of 2 is kept as read, not narrowed to 0 or 1.
TEST_F(ConsoleDialogTest, ReadsTheStoredSettingsAndAnIntervalOfZeroKeepsTheTimerStopped) {
    store.WriteString("SMTP", "127.0.0.25 郵件");
    store.WriteNumber("Interval", 0);
    store.WriteNumber("LaunchOnStartup", 2);
    Open();
    EXPECT_EQ(console->Settings().serverAddress, "127.0.0.25 郵件");
    EXPECT_EQ(console->Settings().monitorInterval, 0);
    EXPECT_EQ(console->Settings().launchOnStartup, 2);
    EXPECT_EQ(console->Monitor().Countdown(), 0);
    EXPECT_FALSE(MonitorRunning());
    EXPECT_EQ(StatusText(), L"自動監控已關閉");
}

// A negative interval is kept as stored, but the status line gives a different message than it
// does for 0.
TEST_F(ConsoleDialogTest, ANegativeStoredIntervalIsOffAndSaysSo) {
    store.WriteString("SMTP", "127.0.0.25");
    store.WriteNumber("Interval", -7);
    Open();
    EXPECT_EQ(console->Settings().monitorInterval, -7) << "kept as stored";
    EXPECT_FALSE(MonitorRunning());
    EXPECT_EQ(StatusText(), L"監控間隔小於 0，自動監控已關閉");
}

// Reads the store alone, with no window. A string where a number belongs, or a number where a
// string belongs, yields the default rather than a converted value, so "30" does not become 30.
TEST_F(ConsoleDialogTest, ValuesOfAnotherTypeReadAsTheirDefaults) {
    store.WriteString("Interval", "30");
    store.WriteString("StartInTray", "1");
    store.WriteNumber("SMTP", 5);
    const ConsoleSettings read = store.Read();
    EXPECT_EQ(read.monitorInterval, 120);
    EXPECT_EQ(read.startInTray, 0);
    EXPECT_EQ(read.serverAddress, "");
}

// With StartInTray set, the window must stay hidden after messages have been pumped for a while,
// and must not merely be iconic.
TEST_F(ConsoleDialogTest, StartInTrayHidesTheWindowAndATrayDoubleClickShowsIt) {
    store.WriteNumber("StartInTray", 1);
    Open();
    PumpFor(200);
    EXPECT_FALSE(::IsWindowVisible(W()));
    EXPECT_FALSE(::IsIconic(W())) << "hidden, not minimised";

    // The tray posts its notifications as WM_USER + 111. It gets the main window through a
    // callback, so it looks up the handle only when a notification needs it.
    CSystemTray tray;
    ASSERT_TRUE(tray.Create(WM_USER + 111, "tray", nullptr, IDR_TRAY_MENU));
    tray.SetMainWindow([this] { return W(); });
    // The notification is sent the way a tray icon delivers it, with the double click in lParam; a
    // return of 1 means it was handled.
    EXPECT_EQ(::SendMessageW(tray.Handle(), WM_USER + 111, 142, WM_LBUTTONDBLCLK), 1);
    EXPECT_TRUE(::IsWindowVisible(W()));
    EXPECT_EQ(::GetForegroundWindow(), W());
}

// Enter and Esc on the focused list would normally be turned into IDOK and IDCANCEL. The same ids
// are also clicked directly afterwards, and none of this may end the run, hide the window or add a
// row.
TEST_F(ConsoleDialogTest, EnterAndEscDoNothing) {
    Open();
    ::ShowWindow(W(), SW_SHOW);
    ::SetFocus(::GetDlgItem(W(), IDC_PANE));
    for (const WPARAM key : {VK_RETURN, VK_ESCAPE}) {
        // The message is built by hand and aimed at the focused control, because IsDialogMessageW
        // acts on the window the key was sent to.
        MSG message{W(), WM_KEYDOWN, key, 0, 0, {}};
        message.hwnd = ::GetFocus();
        ::IsDialogMessageW(W(), &message);
        PumpFor(50);
    }
    Click(IDOK);
    Click(IDCANCEL);
    PumpFor(50);
    EXPECT_FALSE(console->EndedWith().has_value());
    EXPECT_TRUE(::IsWindowVisible(W()));
    EXPECT_EQ(console->Pane().Model().Entries().size(), 2u) << "no command ran";
}

// Unlike the IDCANCEL button, the close box ends the run, and it ends it with IDCANCEL.
TEST_F(ConsoleDialogTest, CloseBoxEndsTheRun) {
    Open();
    ::SendMessageW(W(), WM_SYSCOMMAND, SC_CLOSE, 0);
    EXPECT_EQ(console->EndedWith(), IDCANCEL);
}

// The exit command from the tray menu ends the run the same way.
TEST_F(ConsoleDialogTest, TrayExitCommandEndsTheRun) {
    Open();
    ::SendMessageW(W(), WM_COMMAND, MAKEWPARAM(ID_APP_EXIT, 0), 0);
    EXPECT_EQ(console->EndedWith(), IDCANCEL);
}

TEST_F(ConsoleDialogTest, SystemMenu) {
    Open();
    ::ShowWindow(W(), SW_SHOW);

    // The About item opens the About box, also with noise in the low four bits.
    for (const WPARAM command : {WPARAM{16}, WPARAM{16 | 0x7}}) {
        // AnswerDialog watches for a window with this title while the action runs. It closes the
        // About box by posting IDOK, so the blocking SendMessageW can return.
        const bool seen = AnswerDialog(
            L"關於", [](HWND about) { ::PostMessageW(about, WM_COMMAND, IDOK, 0); },
            [&] { ::SendMessageW(W(), WM_SYSCOMMAND, command, 0); });
        EXPECT_TRUE(seen) << command;
    }

    // Minimise hides into the tray instead of minimising.
    ::SendMessageW(W(), WM_SYSCOMMAND, SC_MINIMIZE, 0);
    EXPECT_FALSE(::IsWindowVisible(W()));
    EXPECT_FALSE(::IsIconic(W()));

    // Anything else works as usual.
    ::ShowWindow(W(), SW_SHOW);
    ::SendMessageW(W(), WM_SYSCOMMAND, SC_MAXIMIZE, 0);
    // Commands other than About and minimise reach the default handling, so the window maximises
    // and the run goes on.
    EXPECT_TRUE(::IsZoomed(W()));
    EXPECT_FALSE(console->EndedWith().has_value());
}

// The console paints the dialog, its buttons and its statics with one white brush and white text
// background, and leaves the other WM_CTLCOLOR kinds to their usual colours.
TEST_F(ConsoleDialogTest, WhiteBackgroundForDialogButtonsAndStaticsOnly) {
    Open();
    const HDC dc = ::GetDC(W());
    // The background is first set to RGB(1, 2, 3), so a later white reading proves the handler set
    // it. The window itself stands in as the control handle.
    const auto brushFor = [&](UINT message) {
        ::SetBkColor(dc, RGB(1, 2, 3));
        return reinterpret_cast<HBRUSH>(::SendMessageW(W(), message, reinterpret_cast<WPARAM>(dc),
                                                       reinterpret_cast<LPARAM>(W())));
    };
    const HBRUSH white = brushFor(WM_CTLCOLORDLG);
    ASSERT_NE(white, nullptr);
    EXPECT_EQ(::GetBkColor(dc), RGB(255, 255, 255));
    LOGBRUSH brush{};
    // GetObjectW returns the number of bytes it filled; anything else means the handle is not a
    // brush.
    ASSERT_EQ(::GetObjectW(white, sizeof(brush), &brush), static_cast<int>(sizeof(brush)));
    EXPECT_EQ(brush.lbColor, RGB(255, 255, 255));
    for (const UINT message : {WM_CTLCOLORBTN, WM_CTLCOLORSTATIC}) {
        // The very same brush handle must come back for all three messages, not just a brush of
        // the same colour.
        EXPECT_EQ(brushFor(message), white) << message;
        EXPECT_EQ(::GetBkColor(dc), RGB(255, 255, 255)) << message;
    }
    for (const UINT message :
         {WM_CTLCOLOREDIT, WM_CTLCOLORLISTBOX, WM_CTLCOLORSCROLLBAR, WM_CTLCOLORMSGBOX}) {
        // Edit, list, scroll bar and message box colouring must not get the white brush.
        EXPECT_NE(brushFor(message), white) << message;
    }
    ::ReleaseDC(W(), dc);
}

// The console acts as the session's sink. Every report becomes a pane row followed by a separator.
// Ordinary replies leave the window hidden, while an error report brings it up.
TEST_F(ConsoleDialogTest, ReportsReachThePaneAndAnErrorShowsTheWindow) {
    Open();
    ASSERT_FALSE(::IsWindowVisible(W()));
    SessionSink& sink = *console;
    sink.OnConnected();
    // The test expects the leading bars to be dropped and the doubled percent sign to appear once.
    sink.Report("|||220 ready 100%%");
    EXPECT_FALSE(::IsWindowVisible(W()));
    // The ERR- prefix and the surrounding spaces are removed, and the row gets the error colour.
    sink.Report("  ERR-無法連線  ");
    EXPECT_TRUE(::IsWindowVisible(W()));
    sink.OnDisconnected();

    const auto& entries = console->Pane().Model().Entries();
    // Two starting rows plus four reports, each followed by a separator, make 10, so the reports
    // sit at indices 2, 4, 6 and 8.
    ASSERT_EQ(entries.size(), 2u + 4 * 2);
    EXPECT_EQ(entries[2].text.substr(11), "連線到 SMTP 伺服器");
    EXPECT_EQ(entries[2].colour, kReplyColour);
    EXPECT_EQ(entries[4].text.substr(11), "220 ready 100%");
    EXPECT_EQ(entries[6].text.substr(11), "無法連線");
    EXPECT_EQ(entries[6].colour, kErrorColour);
    EXPECT_EQ(entries[8].text.substr(11), "中斷與 SMTP 伺服器連線");
}

// When the window grows, the pane grows both ways, the settings button moves right only, the
// status line widens without moving down, and the restart button stays put. The window can never
// be smaller than its opening size.
TEST_F(ConsoleDialogTest, LayoutFollowsTheWindowAndKeepsItsMinimum) {
    Open();
    ::ShowWindow(W(), SW_SHOW);
    const auto rectOf = [&](int id) {
        RECT rect{};
        ::GetWindowRect(::GetDlgItem(W(), id), &rect);
        ::MapWindowPoints(nullptr, W(), reinterpret_cast<POINT*>(&rect), 2);
        return rect;
    };
    RECT window{};
    ::GetWindowRect(W(), &window);
    const RECT pane = rectOf(IDC_PANE);
    const RECT settings = rectOf(IDC_SETTINGS);
    const RECT status = rectOf(IDC_STATUS_LINE);
    const RECT restart = rectOf(IDC_RESTART);

    ::SetWindowPos(W(), nullptr, 0, 0, window.right - window.left + 100,
                   window.bottom - window.top + 80, SWP_NOMOVE | SWP_NOZORDER);
    EXPECT_EQ(rectOf(IDC_PANE).right, pane.right + 100);
    EXPECT_EQ(rectOf(IDC_PANE).bottom, pane.bottom + 80);
    EXPECT_EQ(rectOf(IDC_SETTINGS).left, settings.left + 100);
    EXPECT_EQ(rectOf(IDC_SETTINGS).top, settings.top);
    EXPECT_EQ(rectOf(IDC_STATUS_LINE).right, status.right + 100);
    EXPECT_EQ(rectOf(IDC_STATUS_LINE).bottom, status.bottom);
    EXPECT_EQ(rectOf(IDC_RESTART).left, restart.left);

    MINMAXINFO limits{};
    ::SendMessageW(W(), WM_GETMINMAXINFO, 0, reinterpret_cast<LPARAM>(&limits));
    EXPECT_EQ(limits.ptMinTrackSize.x, window.right - window.left);
    EXPECT_EQ(limits.ptMinTrackSize.y, window.bottom - window.top);
}

// The settings command, driven through the real settings dialog.
class SettingsCommandTest : public ConsoleDialogTest {
protected:
    // One answer to the settings dialog. A field left as nullopt keeps what the dialog showed, and
    // `ok` false presses Cancel. The tests fill it by position: launch flag, tray flag, interval,
    // host, ok.
    struct Answer {
        std::optional<bool> launchOnStartup;
        std::optional<bool> startInTray;
        std::optional<std::string> interval;
        std::optional<std::string> host;
        bool ok = true;
    };

    // Clicks "設定(&S)" and answers the dialog as told; true when the dialog was seen.
    bool RunSettings(const Answer& answer) {
        // The callback fills the controls and then posts the button click, so the dialog's own
        // modal loop handles it. `answer` is held by reference and lives until AnswerDialog
        // returns.
        return AnswerDialog(
            L"設定",
            [&answer](HWND dialog) {
                const auto check = [dialog](int id, std::optional<bool> value) {
                    if (value) {
                        ::CheckDlgButton(dialog, id, *value ? BST_CHECKED : BST_UNCHECKED);
                    }
                };
                check(IDC_SETTINGS_LAUNCH_ON_STARTUP, answer.launchOnStartup);
                check(IDC_SETTINGS_START_IN_TRAY, answer.startInTray);
                if (answer.interval) {
                    ::SetDlgItemTextW(dialog, IDC_SETTINGS_INTERVAL,
                                      win::Widen(*answer.interval).c_str());
                }
                if (answer.host) {
                    ::SetDlgItemTextW(dialog, IDC_SETTINGS_SERVER_ADDRESS,
                                      win::Widen(*answer.host).c_str());
                }
                const int button = answer.ok ? IDOK : IDCANCEL;
                ::PostMessageW(dialog, WM_COMMAND, MAKEWPARAM(button, BN_CLICKED),
                               reinterpret_cast<LPARAM>(::GetDlgItem(dialog, button)));
            },
            [this] { Click(IDC_SETTINGS); });
    }

    // The startup link is expected at Programs\Startup\Pelorin.lnk.
    static std::wstring StartupLink() {
        wchar_t programs[MAX_PATH] = {};
        ::SHGetFolderPathW(nullptr, CSIDL_PROGRAMS, nullptr, 0, programs);
        return std::wstring(programs) + L"\\Startup\\Pelorin.lnk";
    }
    static bool LinkExists() {
        return ::GetFileAttributesW(StartupLink().c_str()) != INVALID_FILE_ATTRIBUTES;
    }
    // Loads the link through the shell link object and its IPersistFile and returns its target
    // path. It gives an empty string if any step fails and releases each interface it obtained.
    // COM must be initialised first, which SetUp does.
    static std::wstring LinkTarget() {
        std::wstring target;
        IShellLinkW* link = nullptr;
        if (FAILED(::CoCreateInstance(CLSID_ShellLink, nullptr, CLSCTX_INPROC_SERVER,
                                      IID_IShellLinkW, reinterpret_cast<void**>(&link)))) {
            return target;
        }
        IPersistFile* file = nullptr;
        if (SUCCEEDED(link->QueryInterface(IID_IPersistFile, reinterpret_cast<void**>(&file)))) {
            if (SUCCEEDED(file->Load(StartupLink().c_str(), STGM_READ))) {
                wchar_t path[MAX_PATH] = {};
                link->GetPath(path, MAX_PATH, nullptr, 0);
                target = path;
            }
            file->Release();
        }
        link->Release();
        return target;
    }
    // The test executable's own path, which a link created by the console should point at.
    static std::wstring ThisProgram() {
        wchar_t path[MAX_PATH] = {};
        ::GetModuleFileNameW(nullptr, path, MAX_PATH);
        return path;
    }

    // Starts COM for the shell link calls and removes any link left over, so every test starts
    // with LinkExists() false; TearDown removes it again.
    void SetUp() override {
        ::CoInitialize(nullptr);
        ::DeleteFileW(StartupLink().c_str());
    }
    void TearDown() override {
        ::DeleteFileW(StartupLink().c_str());
        ::CoUninitialize();
    }
};

// OK writes all four values and restarts the countdown from the new interval: 37 becomes 90, and "
// 90 " with its spaces is read as 90. The launch flag stays 0, so no link is made.
TEST_F(SettingsCommandTest, OkWritesAllFourValuesAndRestartsTheCount) {
    Open();
    console->Monitor().SetCountdown(37);
    ASSERT_TRUE(RunSettings({false, true, " 90 ", "127.0.0.25"}));
    EXPECT_EQ(console->Settings().startInTray, 1);
    EXPECT_EQ(console->Settings().launchOnStartup, 0);
    EXPECT_EQ(console->Settings().monitorInterval, 90);
    EXPECT_EQ(console->Monitor().Countdown(), 90);
    EXPECT_EQ(console->Settings().serverAddress, "127.0.0.25");
    EXPECT_EQ(key.Number("StartInTray"), 1);
    EXPECT_EQ(key.Number("LaunchOnStartup"), 0);
    EXPECT_EQ(key.Number("Interval"), 90);
    EXPECT_EQ(key.String("SMTP"), L"127.0.0.25");
    EXPECT_TRUE(MonitorRunning());
    EXPECT_FALSE(LinkExists()) << "the launch flag did not change";

    // Unchanged values are written again all the same; text stays Unicode.
    key.Remove();
    ASSERT_TRUE(RunSettings({std::nullopt, std::nullopt, std::nullopt, "郵件主機.example"}));
    EXPECT_EQ(key.Number("StartInTray"), 1);
    EXPECT_EQ(key.Number("LaunchOnStartup"), 0);
    EXPECT_EQ(key.Number("Interval"), 90);
    EXPECT_EQ(key.String("SMTP"), L"郵件主機.example");
    // A fresh store reading the same key must give back the Unicode host unchanged.
    EXPECT_EQ(SettingsStore(key.Path()).Read().serverAddress, "郵件主機.example");
}

// Cancel applies nothing and writes nothing, and the countdown goes on from 37, where it stood.
TEST_F(SettingsCommandTest, CancelResumesTheCountWhereItStood) {
    Open();
    console->Monitor().SetCountdown(37);
    ASSERT_TRUE(RunSettings({true, true, "5", "127.0.0.25", false}));
    EXPECT_EQ(console->Monitor().Countdown(), 37);
    EXPECT_EQ(console->Settings().monitorInterval, 120);
    EXPECT_EQ(console->Settings().startInTray, 0);
    EXPECT_EQ(console->Settings().launchOnStartup, 0);
    EXPECT_EQ(console->Settings().serverAddress, "");
    EXPECT_TRUE(MonitorRunning());
    EXPECT_FALSE(key.HasValue("Interval"));
    EXPECT_FALSE(LinkExists());
}

TEST_F(SettingsCommandTest, IntervalZeroLeavesTheTimerStoppedAndSaysSo) {
    Open();
    ASSERT_TRUE(MonitorRunning());
    ASSERT_TRUE(RunSettings({std::nullopt, std::nullopt, std::nullopt, "127.0.0.25"}));
    ::SendMessageW(W(), WM_TIMER, AutoMonitor::kMonitorTimerId, 0);
    ASSERT_EQ(StatusText().rfind(L"距離下次連線測試還有 ", 0), 0u) << "a countdown shown";
    // Interval 0 stops the timer and swaps the countdown text for the disabled message.
    ASSERT_TRUE(RunSettings({std::nullopt, std::nullopt, "0", std::nullopt}));
    EXPECT_EQ(console->Settings().monitorInterval, 0);
    EXPECT_EQ(key.Number("Interval"), 0);
    EXPECT_FALSE(MonitorRunning());
    EXPECT_EQ(StatusText(), L"自動監控已關閉") << "no countdown left standing";

    // With the monitor off, Cancel keeps it off too.
    ASSERT_TRUE(RunSettings({std::nullopt, std::nullopt, "30", std::nullopt, false}));
    EXPECT_FALSE(MonitorRunning());
}

TEST_F(SettingsCommandTest, ANegativeIntervalIsAcceptedAndSwitchesTheMonitorOff) {
    Open();
    ASSERT_TRUE(MonitorRunning());
    ASSERT_TRUE(RunSettings({std::nullopt, std::nullopt, "-7", "127.0.0.25"}));
    EXPECT_EQ(console->Settings().monitorInterval, -7);
    // A negative interval is stored as a DWORD; read back as a 32-bit signed number it is -7
    // again.
    EXPECT_EQ(static_cast<std::int32_t>(key.Number("Interval")), -7) << "a DWORD of -7";
    EXPECT_FALSE(MonitorRunning());
    EXPECT_EQ(StatusText(), L"監控間隔小於 0，自動監控已關閉");

    // No tick comes to count it down; a positive interval switches the monitor on again.
    PumpFor(1100);
    EXPECT_EQ(StatusText(), L"監控間隔小於 0，自動監控已關閉");
    ASSERT_TRUE(RunSettings({std::nullopt, std::nullopt, "30", std::nullopt}));
    EXPECT_TRUE(MonitorRunning());
    EXPECT_EQ(console->Monitor().Countdown(), 30);

    // Negative, then 0: still off, but no longer for the reason the line gave.
    ASSERT_TRUE(RunSettings({std::nullopt, std::nullopt, "-1", std::nullopt}));
    ASSERT_EQ(StatusText(), L"監控間隔小於 0，自動監控已關閉");
    ASSERT_TRUE(RunSettings({std::nullopt, std::nullopt, "0", std::nullopt}));
    EXPECT_FALSE(MonitorRunning());
    EXPECT_EQ(StatusText(), L"自動監控已關閉");
}

// The startup link is created or deleted only when the launch flag changes value; saving the same
// flag again leaves the folder as it is.
TEST_F(SettingsCommandTest, ShortcutFollowsOnlyAChangeOfTheLaunchFlag) {
    const Answer on{true, std::nullopt, std::nullopt, std::nullopt};
    const Answer off{false, std::nullopt, std::nullopt, std::nullopt};
    Open();

    // Turned on: Startup\Pelorin.lnk pointing at the running program.
    ASSERT_TRUE(RunSettings(on));
    EXPECT_EQ(key.Number("LaunchOnStartup"), 1);
    ASSERT_TRUE(LinkExists());
    EXPECT_EQ(LinkTarget(), ThisProgram());

    // Left on: a link removed by hand is not made again, one replaced by hand is not touched.
    ::DeleteFileW(StartupLink().c_str());
    ASSERT_TRUE(RunSettings(on));
    EXPECT_FALSE(LinkExists());
    ASSERT_TRUE(SUCCEEDED(CreateShortcut("C:\\windows\\notepad.exe", "Pelorin", "Startup")));
    ASSERT_TRUE(RunSettings(on));
    EXPECT_EQ(LinkTarget(), L"C:\\windows\\notepad.exe");

    // Turned off: deleted.
    ASSERT_TRUE(RunSettings(off));
    EXPECT_EQ(key.Number("LaunchOnStartup"), 0);
    EXPECT_FALSE(LinkExists());

    // Turned on over a link found there: overwritten with the running program.
    ASSERT_TRUE(SUCCEEDED(CreateShortcut("C:\\windows\\notepad.exe", "Pelorin", "Startup")));
    ASSERT_TRUE(RunSettings(on));
    EXPECT_EQ(LinkTarget(), ThisProgram());
}

// Points the shell's open command for help files at a recorder for the length of the test. The
// recorder is to write the path it was given into a file named by PELORIN_HELP_RECORD. That
// variable is set in this process, so the started recorder inherits it.
TEST_F(ConsoleDialogTest, F1OpensTheHelpFileBesideTheProgramThroughTheShell) {
    // Point the shell's "open" of help files at a recorder for the length of the test.
    const std::wstring commandKey = L"chm.file\\shell\\open\\command";
    // The earlier command is saved so it can be put back at the end; it is put back only when one
    // was read.
    wchar_t previous[1024] = {};
    DWORD previousBytes = sizeof(previous);
    const bool hadPrevious =
        ::RegGetValueW(HKEY_CLASSES_ROOT, commandKey.c_str(), nullptr, RRF_RT_REG_SZ, nullptr,
                       previous, &previousBytes) == ERROR_SUCCESS;
    const std::wstring recorder = testing::TestDirectory() + L"help_recorder.exe";
    const std::wstring command = L"\"" + recorder + L"\" \"%1\"";
    // The size passed is in bytes, which is why the character count is multiplied by the width of
    // wchar_t.
    ASSERT_EQ(::RegSetValueW(HKEY_CLASSES_ROOT, commandKey.c_str(), REG_SZ, command.c_str(),
                             static_cast<DWORD>(command.size() * sizeof(wchar_t))),
              ERROR_SUCCESS);
    const std::wstring record = testing::TestDirectory() + L"help-record-" +
                                std::to_wstring(::GetCurrentProcessId()) + L".txt";
    ::DeleteFileW(record.c_str());
    ::SetEnvironmentVariableW(L"PELORIN_HELP_RECORD", record.c_str());

    Open();
    ::ShowWindow(W(), SW_SHOW);
    // The platform's help key as real keyboard input, which the system turns into WM_HELP.
    // Another test's window may take the foreground meanwhile: try again then.
    std::string recorded;
    // Up to three tries. Each try waits up to 3 seconds in 20 ms steps for the record file to show
    // up.
    for (int attempt = 0; attempt < 3 && recorded.empty(); ++attempt) {
        ::SetForegroundWindow(W());
        ::SetFocus(::GetDlgItem(W(), IDC_PANE));
        // A key-down record and a matching key-up record; the second copies the first and then
        // adds the key-up flag.
        INPUT keys[2] = {};
        keys[0].type = INPUT_KEYBOARD;
        keys[0].ki.wVk = VK_F1;
        keys[1] = keys[0];
        keys[1].ki.dwFlags = KEYEVENTF_KEYUP;
        ASSERT_EQ(::SendInput(2, keys, sizeof(INPUT)), 2u);
        for (int waited = 0; waited < 3000 && recorded.empty(); waited += 20) {
            MSG message;
            while (::PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
                // A modeless dialog's keyboard messages go through IsDialogMessageW first, as the
                // program's own loop does.
                if (::IsDialogMessageW(W(), &message)) continue;
                ::TranslateMessage(&message);
                ::DispatchMessageW(&message);
            }
            ::Sleep(20);
            // Until the recorder has written the file, opening it fails and the loop keeps
            // waiting.
            const HANDLE file = ::CreateFileW(record.c_str(), GENERIC_READ, FILE_SHARE_READ,
                                              nullptr, OPEN_EXISTING, 0, nullptr);
            if (file == INVALID_HANDLE_VALUE) continue;
            wchar_t buffer[1024] = {};
            DWORD got = 0;
            ::ReadFile(file, buffer, sizeof(buffer) - sizeof(wchar_t), &got, nullptr);
            ::CloseHandle(file);
            // ReadFile counts bytes, so the byte count is halved into characters; one character of
            // the buffer is kept free for the terminator.
            recorded = win::Narrow(std::wstring(buffer, got / sizeof(wchar_t)));
        }
    }
    ::DeleteFileW(record.c_str());
    if (hadPrevious) {
        ::RegSetValueW(HKEY_CLASSES_ROOT, commandKey.c_str(), REG_SZ, previous,
                       static_cast<DWORD>(wcslen(previous) * sizeof(wchar_t)));
    }
    // The help file must lie in the test directory beside the program. A substring match allows
    // for quotes or other text around the path.
    const std::string expected = win::Narrow(testing::TestDirectory()) + "Pelorin.chm";
    EXPECT_NE(recorded.find(expected), std::string::npos) << recorded;
}

// Taking text out of the pane: keys, context menu, clipboard, file.
class PaneTextOutTest : public ConsoleDialogTest {
protected:
    // Fixture for getting text out of the pane through keys, the context menu, the clipboard and
    // the save command.
    HWND List() const { return ::GetDlgItem(W(), IDC_PANE); }
    MessagePane& Pane() { return console->Pane(); }

    // The key pressed on the list with the modifier held (as GetKeyState sees it).
    void KeyWith(int modifier, UINT message, WPARAM key) {
        // A directly sent key message carries no real modifier state, so the modifier's high bit
        // is set in the thread's keyboard state while the message is handled, then cleared again.
        BYTE state[256] = {};
        ::GetKeyboardState(state);
        state[modifier] = 0x80;
        ::SetKeyboardState(state);
        ::SendMessageW(List(), message, key, 0);
        state[modifier] = 0;
        ::SetKeyboardState(state);
    }
    void Select(const std::vector<int>& rows) {
        ::SendMessageW(List(), LB_SETSEL, FALSE, -1);
        for (int row : rows) ::SendMessageW(List(), LB_SETSEL, TRUE, row);
    }
    std::wstring Expected(const std::vector<int>& rows) const {
        // The text the copy commands should produce for the given rows, widened for comparing with
        // the clipboard.
        return win::Widen(PaneText(console->Pane().Model().Entries(), rows));
    }
    void WriteSample() {
        // Each entry is followed by a separator once flushed, so the list goes from 2 rows to 6.
        Pane().AddReply("250 第一");
        Pane().AddError("第二");
        Pane().Flush();
    }
};

TEST_F(PaneTextOutTest, CtrlAAndCtrlCCopyTheRowsAndNewEntriesKeepTheReadersSelection) {
    Open();
    WriteSample();  // welcome, separator, reply, separator, error, separator
    ASSERT_EQ(::SendMessageW(List(), LB_GETCOUNT, 0, 0), 6);

    // Ctrl+A selects all six rows, and Ctrl+C puts the text of all six on the clipboard.
    KeyWith(VK_CONTROL, WM_KEYDOWN, 'A');
    EXPECT_EQ(::SendMessageW(List(), LB_GETSELCOUNT, 0, 0), 6);
    KeyWith(VK_CONTROL, WM_KEYDOWN, 'C');
    EXPECT_EQ(ClipboardText(), Expected({0, 1, 2, 3, 4, 5}));

    // Two rows picked as with Ctrl+click: a new entry leaves them selected.
    Select({2, 4});
    Pane().AddPlain("第三");
    Pane().Flush();
    EXPECT_EQ(::SendMessageW(List(), LB_GETSELCOUNT, 0, 0), 2);
    KeyWith(VK_CONTROL, WM_KEYDOWN, 'C');
    const std::wstring copied = ClipboardText();
    EXPECT_EQ(copied, Expected({2, 4}));
    EXPECT_NE(copied.find(L"] 250 第一\r\n["), std::wstring::npos) << "stamped, one a line";
    EXPECT_NE(copied.find(L"] 第二\r\n"), std::wstring::npos);

    // More entries than the list shows: still the two rows, where the reader left them.
    const LRESULT top = ::SendMessageW(List(), LB_GETTOPINDEX, 0, 0);
    for (int i = 0; i < 40; ++i) Pane().AddPlain("更多 " + std::to_string(i));
    Pane().Flush();
    EXPECT_EQ(::SendMessageW(List(), LB_GETSELCOUNT, 0, 0), 2);
    EXPECT_GT(::SendMessageW(List(), LB_GETSEL, 2, 0), 0);
    EXPECT_EQ(::SendMessageW(List(), LB_GETTOPINDEX, 0, 0), top);

    // One row the reader picked is his as well: the next entry does not take it.
    Select({0});
    Pane().AddPlain("第四");
    Pane().Flush();
    EXPECT_EQ(::SendMessageW(List(), LB_GETSELCOUNT, 0, 0), 1);
    EXPECT_GT(::SendMessageW(List(), LB_GETSEL, 0, 0), 0);
    KeyWith(VK_CONTROL, WM_KEYDOWN, 'C');
    EXPECT_EQ(ClipboardText(), Expected({0}));

    // Esc gives the pane back its newest row.
    ::SendMessageW(List(), WM_KEYDOWN, VK_ESCAPE, 0);
    Pane().AddPlain("第五");
    Pane().Flush();
    const auto count = static_cast<int>(::SendMessageW(List(), LB_GETCOUNT, 0, 0));
    EXPECT_EQ(::SendMessageW(List(), LB_GETSELCOUNT, 0, 0), 1);
    EXPECT_GT(::SendMessageW(List(), LB_GETSEL, count - 1, 0), 0);
    EXPECT_TRUE(testing::NewestInView(List()));
}

// What a context menu showed: its items' texts and whether each was enabled.
struct SeenMenu {
    // Parallel vectors indexed by menu position: the item's text and whether it is enabled.
    std::vector<std::wstring> items;
    std::vector<bool> enabled;
};
// The timer callback has no context argument, so it finds its target here; OpenMenu sets this only
// while a menu is expected.
SeenMenu* seenMenu = nullptr;

void CALLBACK CloseMenuWhenSeen(HWND, UINT, UINT_PTR timer, DWORD) {
    // "#32768" is the window class of popup menus. The callback does nothing until such a menu is
    // visible, so it simply tries again on the next 50 ms tick.
    const HWND menuWindow = ::FindWindowW(L"#32768", nullptr);
    if (!menuWindow || !::IsWindowVisible(menuWindow) || !seenMenu) return;
    const auto menu = reinterpret_cast<HMENU>(::SendMessageW(menuWindow, MN_GETHMENU, 0, 0));
    for (int i = 0; menu && i < ::GetMenuItemCount(menu); ++i) {
        wchar_t text[64] = {};
        ::GetMenuStringW(menu, static_cast<UINT>(i), text, 64, MF_BYPOSITION);
        seenMenu->items.push_back(text);
        // An item counts as enabled only when it is neither grayed nor disabled.
        seenMenu->enabled.push_back(
            !(::GetMenuState(menu, static_cast<UINT>(i), MF_BYPOSITION) & (MF_GRAYED | MF_DISABLED)));
    }
    ::KillTimer(nullptr, timer);
    ::EndMenu();
}

// Runs an action that opens a context menu. A thread timer fires inside the menu's modal loop,
// records the items and closes the menu, so the action returns. The timer is killed here as well,
// in case no menu ever appeared.
SeenMenu OpenMenu(const std::function<void()>& action) {
    SeenMenu seen;
    seenMenu = &seen;
    const UINT_PTR timer = ::SetTimer(nullptr, 0, 50, &CloseMenuWhenSeen);
    action();
    ::KillTimer(nullptr, timer);
    seenMenu = nullptr;
    return seen;
}

TEST_F(PaneTextOutTest, TheContextMenuOffersCopySelectAllSaveClearAndItsUndo) {
    Open();
    ::ShowWindow(W(), SW_SHOW);
    // The expected items in order; the empty string is the separator.
    const std::vector<std::wstring> items = {L"複製(&C)\tCtrl+C", L"全選(&A)\tCtrl+A", L"",
                                             L"儲存(&S)...", L"清除(&L)", L"復原清除(&U)\tCtrl+Z"};
    // From the mouse (a right click reaches the list as WM_CONTEXTMENU) and from the keyboard.
    const SeenMenu clicked = OpenMenu(
        [this] { ::SendMessageW(List(), WM_CONTEXTMENU, reinterpret_cast<WPARAM>(List()), MAKELPARAM(200, 200)); });
    EXPECT_EQ(clicked.items, items);
    // (A separator counts as disabled.) The pane's own selection is a separator: nothing to
    // copy; nothing cleared to take back.
    EXPECT_EQ(clicked.enabled, (std::vector<bool>{false, true, false, true, true, false}));
    EXPECT_EQ(OpenMenu([this] { KeyWith(VK_SHIFT, WM_SYSKEYDOWN, VK_F10); }).items, items);
    EXPECT_EQ(OpenMenu([this] { KeyWith(VK_CONTROL, WM_KEYDOWN, VK_APPS); }).items, items);

    // Clear empties the list and the model; its undo brings the rows back, and Ctrl+Z too.
    const std::deque<PaneEntry> before = Pane().Model().Entries();
    // Runs the menu command directly, without opening the menu.
    RunPaneCommand(W(), Pane(), IDM_PANE_CLEAR);
    EXPECT_TRUE(Pane().Model().Entries().empty());
    EXPECT_EQ(::SendMessageW(List(), LB_GETCOUNT, 0, 0), 0);
    const SeenMenu empty = OpenMenu(
        [this] { ::SendMessageW(List(), WM_CONTEXTMENU, reinterpret_cast<WPARAM>(List()), -1); });
    EXPECT_EQ(empty.enabled, (std::vector<bool>{false, false, false, false, false, true}))
        << "nothing to copy, select, save or clear; the clear to take back";
    RunPaneCommand(W(), Pane(), IDM_PANE_UNDO_CLEAR);
    EXPECT_EQ(Pane().Model().Entries().size(), before.size());
    EXPECT_EQ(::SendMessageW(List(), LB_GETCOUNT, 0, 0), static_cast<LRESULT>(before.size()));
    RunPaneCommand(W(), Pane(), IDM_PANE_CLEAR);
    // Ctrl+Z undoes a clear just as the menu item does.
    KeyWith(VK_CONTROL, WM_KEYDOWN, 'Z');
    EXPECT_EQ(::SendMessageW(List(), LB_GETCOUNT, 0, 0), static_cast<LRESULT>(before.size()));

    // The next entry after a clear ends its undo.
    RunPaneCommand(W(), Pane(), IDM_PANE_CLEAR);
    // An entry added after a clear ends the undo: only that entry and its separator are left.
    Pane().AddPlain("之後");
    Pane().Flush();
    EXPECT_EQ(::SendMessageW(List(), LB_GETCOUNT, 0, 0), 2);
    EXPECT_EQ(Pane().Model().Entries().size(), 2u);
}

// Reads the whole file in binary mode so CRLF pairs and leading bytes arrive unchanged; a missing
// file gives an empty string.
std::string ReadFileBytes(const std::wstring& path) {
    std::ifstream in(path.c_str(), std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Save runs through the file dialog titled as below. The test reads the file name the dialog
// suggests, then types its own temp path and presses OK.
TEST_F(PaneTextOutTest, SaveWritesTheWholePaneAsUtf8ThroughTheSaveDialog) {
    Open();
    WriteSample();
    wchar_t folder[MAX_PATH] = {};
    ::GetTempPathW(MAX_PATH, folder);
    const std::wstring path = std::wstring(folder) + L"pelorin-pane-save.txt";
    ::DeleteFileW(path.c_str());

    std::wstring suggested;
    ASSERT_TRUE(AnswerDialog(
        L"儲存訊息內容",
        [&](HWND dialog) {
            // The file name box: a combo box (cmb13) or an edit (edt1) by the dialog's age.
            HWND name = ::GetDlgItem(dialog, 0x47c);
            if (!name) name = ::GetDlgItem(dialog, 0x480);
            wchar_t text[MAX_PATH] = {};
            ::GetWindowTextW(name, text, MAX_PATH);
            suggested = text;
            ::SetWindowTextW(name, path.c_str());
            ::PostMessageW(dialog, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED),
                           reinterpret_cast<LPARAM>(::GetDlgItem(dialog, IDOK)));
        },
        [this] { RunPaneCommand(W(), Pane(), IDM_PANE_SAVE); }));
    // The suggested name must be Pelorin- followed by a date, a dash and a time.
    EXPECT_TRUE(std::regex_match(win::Narrow(suggested),
                                 std::regex(R"(Pelorin-20\d{6}-\d{6}\.txt)")))
        << win::Narrow(suggested);
    // A heading that names the server and the day, then the rows with their dates.
    const std::string saved = ReadFileBytes(path);
    // The fixture's key is empty, so this test expects the placeholder for a missing host in the
    // heading.
    const std::string server = console->Settings().serverAddress.empty()
                                   ? "（未指定郵件主機）"
                                   : console->Settings().serverAddress;
    // The file begins with these three bytes, then a heading that names the server, and then the
    // time of saving followed by a blank line.
    const std::string heading = "\xEF\xBB\xBF" "Tarvose Mail Server 訊息內容　伺服器：" + server +
                                "　儲存時間：";
    EXPECT_EQ(saved.substr(0, heading.size()), heading) << saved;
    EXPECT_TRUE(std::regex_search(saved, std::regex(R"(儲存時間：20\d\d-\d\d-\d\d \d\d:\d\d:\d\d\r\n\r\n)")))
        << saved;
    // The rows come last and must equal the pane's text, byte for byte.
    const std::string rows = PaneText(Pane().Model().Entries());
    ASSERT_GE(saved.size(), rows.size());
    EXPECT_EQ(saved.substr(saved.size() - rows.size()), rows);
    // Without a multiline flag, ^ matches only at the start of the rows, so this checks that the
    // first row carries a full date stamp.
    EXPECT_TRUE(std::regex_search(rows, std::regex(R"(^\[20\d\d-\d\d-\d\d \d\d:\d\d:\d\d\] )")))
        << "each row with its date";
    EXPECT_EQ(Pane().Model().Entries().size(), 6u) << "saving keeps the rows";
    ::DeleteFileW(path.c_str());
}

// WriteTextFile returns an empty message on success and some text on failure. The target path plus
// ".partial" must not be left behind after a failed write.
TEST(WriteTextFile, AFailedWriteSaysWhyAndLeavesNothingHalfWritten) {
    wchar_t folder[MAX_PATH] = {};
    ::GetTempPathW(MAX_PATH, folder);
    // A folder that does not exist, and a folder in the file's place.
    const std::wstring missing = std::wstring(folder) + L"pelorin-no-such-folder\\pane.txt";
    // A missing parent folder makes the write fail with a message.
    EXPECT_FALSE(WriteTextFile(missing, "x").empty());
    const std::wstring directory = std::wstring(folder) + L"pelorin-pane-folder";
    ::CreateDirectoryW(directory.c_str(), nullptr);
    // A folder where the file should be fails too, and leaves no partial file next to it.
    EXPECT_FALSE(WriteTextFile(directory, "x").empty());
    EXPECT_EQ(::GetFileAttributesW((directory + L".partial").c_str()), INVALID_FILE_ATTRIBUTES);
    ::RemoveDirectoryW(directory.c_str());

    // Written over an earlier file: the new text in its place.
    const std::wstring file = std::wstring(folder) + L"pelorin-pane-over.txt";
    // Writing over an existing file succeeds and replaces its contents with the new text, which
    // comes after the same three leading bytes.
    EXPECT_EQ(WriteTextFile(file, "old"), L"");
    EXPECT_EQ(WriteTextFile(file, "新"), L"");
    EXPECT_EQ(ReadFileBytes(file), "\xEF\xBB\xBF新");
    ::DeleteFileW(file.c_str());
}

}  // namespace
}  // namespace pelorin
