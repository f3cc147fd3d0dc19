// The account list window of the real console filled from a server's listing, under Wine: how
// long after the reply's last line the rows are on screen, how long one keystroke in the filter
// takes until the narrowed list is painted, and the process's memory.
//   account_list_bench ADDRESS PORT PASSWORD
// The server (bench/accounts/run_account_list_bench.sh starts a seeded reference server) must
// know PASSWORD as its admin password. Prints its figures as last lines "name: value".
#include <winsock2.h>
#include <windows.h>
#include <commctrl.h>
#include <psapi.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "console/console_dialog_win32.h"
#include "console/settings_store_win32.h"
#include "protocol/admin_session.h"
#include "resources/resource_ids.h"

namespace {

constexpr char kBenchKey[] = "Software\\Brenvale, Inc.\\PelorinAccountListBench";
// What is typed into the filter: narrowing letter by letter, widening again with Backspace, a
// text nothing holds, and back to the whole list.
constexpr wchar_t kKeystrokes[] =
    L"an1\b\b\b"
    L"e5\b\b"
    L"zq\b\b"
    L"9\b";
// A listing that is not shown by then has failed; the bench says so instead of waiting.
constexpr UINT kGiveUpMs = 300000;

double Now() {
    static const double frequency = [] {
        LARGE_INTEGER f;
        ::QueryPerformanceFrequency(&f);
        return static_cast<double>(f.QuadPart);
    }();
    LARGE_INTEGER count;
    ::QueryPerformanceCounter(&count);
    return static_cast<double>(count.QuadPart) / frequency;
}

double MiB(SIZE_T bytes) {
    return static_cast<double>(bytes) / (1024.0 * 1024.0);
}

PROCESS_MEMORY_COUNTERS Memory() {
    PROCESS_MEMORY_COUNTERS counters{};
    counters.cb = sizeof counters;
    ::GetProcessMemoryInfo(::GetCurrentProcess(), &counters, sizeof counters);
    return counters;
}

// Passes every report on to the console and notes when the listing's last line came: the
// "250 N accounts" line after the "250-NAME" lines.
class TimingSink : public pelorin::SessionSink {
public:
    pelorin::SessionSink* target = nullptr;
    std::size_t listed = 0;
    double replyEnd = 0;
    // The farewell's answer: what comes after it is the console's own work.
    double farewell = 0;

    void Report(const std::string& text) override {
        if (text.rfind("|||250-", 0) == 0) {
            ++listed;
        } else if (text.rfind("|||250 ", 0) == 0 && listed > 0 && replyEnd == 0) {
            replyEnd = Now();
        } else if (text.rfind("|||221", 0) == 0 && replyEnd != 0 && farewell == 0) {
            farewell = Now();
        }
        target->Report(text);
    }
    void OnConnected() override { target->OnConnected(); }
    void OnDisconnected() override { target->OnDisconnected(); }
};

struct Run {
    TimingSink sink;
    double opened = 0;
    double shown = 0;
    PROCESS_MEMORY_COUNTERS memoryShown{};
    HWND listWindow = nullptr;
    std::vector<double> keystrokeMs;
    bool failed = false;
};
Run* run = nullptr;

HWND Item(int id) {
    return ::GetDlgItem(run->listWindow, id);
}

// The list painted now, as it would be at the next idle moment of the message loop.
void Paint() {
    ::UpdateWindow(Item(IDC_ACCOUNT_LIST_VIEW));
    ::UpdateWindow(Item(IDC_ACCOUNT_COUNT));
}

// Once the count says how many accounts there are, the listing is in the list.
LRESULT CALLBACK WatchCount(int code, WPARAM wParam, LPARAM lParam) {
    const auto* call = reinterpret_cast<const CWPRETSTRUCT*>(lParam);
    // "未取得帳號清單。": the listing did not complete (the pane says why).
    if (code == HC_ACTION && run && call->message == WM_SETTEXT &&
        ::GetDlgCtrlID(call->hwnd) == IDC_ACCOUNT_COUNT && call->lParam &&
        reinterpret_cast<const wchar_t*>(call->lParam)[0] == L'\x672A' /* 未 */) {
        run->failed = true;
        ::PostMessageW(::GetParent(call->hwnd), WM_COMMAND, IDCANCEL, 0);
    }
    // The window says "共 0 個帳號" before the listing too: only after the reply's end counts.
    if (code == HC_ACTION && run && run->sink.replyEnd != 0 && run->shown == 0 &&
        call->message == WM_SETTEXT && ::GetDlgCtrlID(call->hwnd) == IDC_ACCOUNT_COUNT &&
        call->lParam && reinterpret_cast<const wchar_t*>(call->lParam)[0] == L'\x5171' /* 共 */) {
        run->listWindow = ::GetParent(call->hwnd);
        Paint();
        run->shown = Now();
        run->memoryShown = Memory();
    }
    return ::CallNextHookEx(nullptr, code, wParam, lParam);
}

// Types the keystrokes one by one once the list is shown, each timed from the key to the
// narrowed list on screen, then closes the window.
void CALLBACK Drive(HWND, UINT, UINT_PTR timer, DWORD) {
    if (!run->listWindow) {
        if (Now() - run->opened > kGiveUpMs / 1000.0) {
            run->failed = true;
            ::KillTimer(nullptr, timer);
            if (const HWND open = ::FindWindowW(L"#32770", L"\x5e33\x865f\x6e05\x55ae")) {
                ::PostMessageW(open, WM_COMMAND, IDCANCEL, 0);
            }
        }
        return;
    }
    ::KillTimer(nullptr, timer);
    const HWND filter = Item(IDC_ACCOUNT_FILTER);
    for (const wchar_t key : std::wstring(kKeystrokes)) {
        const double start = Now();
        ::SendMessageW(filter, WM_CHAR, key, 1);
        Paint();
        run->keystrokeMs.push_back((Now() - start) * 1000.0);
    }
    ::PostMessageW(run->listWindow, WM_COMMAND, IDCANCEL, 0);
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 4) {
        std::fputs("usage: account_list_bench ADDRESS PORT PASSWORD\n", stderr);
        return 2;
    }
    WSADATA winsock;
    if (::WSAStartup(MAKEWORD(2, 2), &winsock) != 0) return 1;
    INITCOMMONCONTROLSEX classes{sizeof(classes), ICC_WIN95_CLASSES};
    ::InitCommonControlsEx(&classes);

    const std::string keyPath = std::string(kBenchKey) + "\\Settings";
    Run state;
    run = &state;
    {
        pelorin::SettingsStore store(keyPath);
        pelorin::ConsoleDialog console(store);
        if (!console.CreateModeless(nullptr)) return 1;
        ::ShowWindow(console.Handle(), SW_SHOW);
        pelorin::ConsoleSettings settings = console.Settings();
        settings.serverAddress = argv[1];
        settings.monitorInterval = 0;
        console.UseSettings(settings);
        pelorin::CommandRunner& commands = console.Commands();
        commands.SetAdminPort(static_cast<unsigned>(std::strtoul(argv[2], nullptr, 10)));
        commands.RememberAdminPassword(argv[3]);
        commands.SetSessionFactory([](pelorin::SessionSink& sink) {
            run->sink.target = &sink;
            return pelorin::AdminSession::Create(&run->sink);
        });

        const PROCESS_MEMORY_COUNTERS before = Memory();
        const HHOOK hook =
            ::SetWindowsHookExW(WH_CALLWNDPROCRET, WatchCount, nullptr, ::GetCurrentThreadId());
        const UINT_PTR timer = ::SetTimer(nullptr, 0, 20, Drive);
        state.opened = Now();
        // The system menu's 帳號清單: returns once the window is closed.
        ::SendMessageW(console.Handle(), WM_SYSCOMMAND, IDM_ACCOUNT_LIST, 0);
        ::KillTimer(nullptr, timer);
        ::UnhookWindowsHookEx(hook);
        console.Destroy();

        if (state.failed || state.shown == 0 || state.sink.replyEnd == 0) {
            std::fprintf(stderr,
                         "account_list_bench: the listing was not shown: %zu accounts taken in "
                         "%.1f s, then the run ended (a session lasts at most a minute)\n",
                         state.sink.listed, Now() - state.opened);
            return 1;
        }
        std::vector<double> sorted = state.keystrokeMs;
        std::sort(sorted.begin(), sorted.end());
        std::printf("accounts_listed: %zu\n", state.sink.listed);
        std::printf("list_reply_seconds: %.3f\n", state.sink.replyEnd - state.opened);
        std::printf("shown_after_reply_seconds: %.3f\n", state.shown - state.sink.replyEnd);
        std::printf("farewell_after_reply_seconds: %.3f\n",
                    state.sink.farewell - state.sink.replyEnd);
        std::printf("shown_after_farewell_seconds: %.3f\n", state.shown - state.sink.farewell);
        std::printf("filter_keystroke_each_ms:");
        for (const double ms : state.keystrokeMs) std::printf(" %.0f", ms);
        std::printf("\n");
        std::printf("filter_keystrokes: %zu\n", sorted.size());
        std::printf("filter_keystroke_median_ms: %.1f\n", sorted[sorted.size() / 2]);
        std::printf("filter_keystroke_worst_ms: %.1f\n", sorted.back());
        std::printf("working_set_before_mib: %.1f\n", MiB(before.WorkingSetSize));
        std::printf("working_set_shown_mib: %.1f\n", MiB(state.memoryShown.WorkingSetSize));
        std::printf("peak_working_set_mib: %.1f\n", MiB(Memory().PeakWorkingSetSize));
    }
    ::RegDeleteTreeA(HKEY_CURRENT_USER, kBenchKey);
    ::RegDeleteKeyA(HKEY_CURRENT_USER, kBenchKey);
    ::WSACleanup();
    return 0;
}
