#include "dialog_harness.h"

#include "dialogs/dialog_texts.h"
#include "win/text.h"

#include <algorithm>
#include <cstdlib>

namespace pelorin::dialogs::testing {
namespace {

MessageBoxWatcher* activeWatcher = nullptr;  // a thread timer carries no pointer of its own

std::wstring ClassName(HWND window) {
    wchar_t name[64] = {};
    ::GetClassNameW(window, name, 64);
    return name;
}

struct ThreadWindows {
    std::vector<HWND> windows;
};

BOOL CALLBACK CollectWindow(HWND window, LPARAM data) {
    reinterpret_cast<ThreadWindows*>(data)->windows.push_back(window);
    return TRUE;
}

std::vector<HWND> Children(HWND parent) {
    ThreadWindows found;
    ::EnumChildWindows(parent, &CollectWindow, reinterpret_cast<LPARAM>(&found));
    return found.windows;
}

SeenMessageBox Describe(HWND box) {
    SeenMessageBox seen;
    seen.owner = ::GetWindow(box, GW_OWNER);
    seen.caption = Text(box);
    seen.text = ItemText(box, 0xFFFF);
    for (HWND child : Children(box)) {
        const LONG style = ::GetWindowLongW(child, GWL_STYLE);
        const std::wstring cls = ClassName(child);
        if (_wcsicmp(cls.c_str(), L"Static") == 0 && (style & SS_TYPEMASK) == SS_ICON) {
            seen.icon = reinterpret_cast<HICON>(::SendMessageW(child, STM_GETICON, 0, 0));
        }
        if (_wcsicmp(cls.c_str(), L"Button") == 0 && ::IsWindowVisible(child)) {
            seen.buttons.push_back(::GetDlgCtrlID(child));
        }
    }
    return seen;
}

std::wstring WindowsPath(const std::string& unixPath) {
    std::wstring path = L"Z:" + win::Widen(unixPath);
    std::replace(path.begin(), path.end(), L'/', L'\\');
    return path;
}

}  // namespace

OwnerWindow::OwnerWindow() {
    hwnd = ::CreateWindowExW(0, L"Static", win::Widen(kApplicationTitle).c_str(),
                             WS_OVERLAPPEDWINDOW | WS_VISIBLE, 120, 90, 640, 480, nullptr, nullptr,
                             ::GetModuleHandleW(nullptr), nullptr);
    Pump(nullptr);
}

OwnerWindow::~OwnerWindow() {
    if (hwnd) ::DestroyWindow(hwnd);
}

void Pump(HWND dialog) {
    MSG msg;
    while (::PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
        if (dialog && ::IsDialogMessageW(dialog, &msg)) continue;
        ::TranslateMessage(&msg);
        ::DispatchMessageW(&msg);
    }
}

void ShowAsModal(HWND dialog) {
    ::ShowWindow(dialog, SW_SHOWNORMAL);
    ::UpdateWindow(dialog);
    Pump(dialog);
}

HWND FocusedControl(HWND dialog) {
    for (int attempt = 0; attempt < 200; ++attempt) {
        if (::GetForegroundWindow() != dialog) {
            ::SetForegroundWindow(dialog);
            Pump(dialog);
        }
        const HWND focus = ::GetFocus();
        if (focus && ::GetForegroundWindow() == dialog) return focus;
        ::Sleep(10);
    }
    return ::GetFocus();
}

void PressKey(HWND dialog, WPARAM key) {
    const HWND target = ::GetFocus() ? ::GetFocus() : dialog;
    ::PostMessageW(target, WM_KEYDOWN, key, 1);
    ::PostMessageW(target, WM_KEYUP, key, 0xC0000001);
    Pump(dialog);
}

void Click(HWND dialog, int id) {
    ::SendMessageW(::GetDlgItem(dialog, id), BM_CLICK, 0, 0);
    Pump(dialog);
}

std::string Text(HWND window) {
    std::wstring text(static_cast<size_t>(::GetWindowTextLengthW(window)) + 1, L'\0');
    const int copied = ::GetWindowTextW(window, text.data(), static_cast<int>(text.size()));
    text.resize(static_cast<size_t>(std::max(copied, 0)));
    return win::Narrow(text);
}

std::string ItemText(HWND dialog, int id) {
    const HWND item = ::GetDlgItem(dialog, id);
    return item ? Text(item) : std::string("<no control>");
}

void SetItemText(HWND dialog, int id, const std::string& utf8) {
    ::SetDlgItemTextW(dialog, id, win::Widen(utf8).c_str());
}

::testing::AssertionResult CentredOver(HWND window, HWND owner) {
    RECT w{}, o{};
    ::GetWindowRect(window, &w);
    ::GetWindowRect(owner, &o);
    const long dx = (w.left + w.right) / 2 - (o.left + o.right) / 2;
    const long dy = (w.top + w.bottom) / 2 - (o.top + o.bottom) / 2;
    if (std::abs(dx) <= 1 && std::abs(dy) <= 1) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "centre off by (" << dx << ", " << dy << ")";
}

MessageBoxWatcher::MessageBoxWatcher() {
    activeWatcher = this;
    timer = ::SetTimer(nullptr, 0, USER_TIMER_MINIMUM, &MessageBoxWatcher::OnTimer);
}

MessageBoxWatcher::~MessageBoxWatcher() {
    ::KillTimer(nullptr, timer);
    if (activeWatcher == this) activeWatcher = nullptr;
}

void CALLBACK MessageBoxWatcher::OnTimer(HWND, UINT, UINT_PTR, DWORD) {
    if (activeWatcher) activeWatcher->Look();
}

void MessageBoxWatcher::Look() {
    ThreadWindows found;
    ::EnumThreadWindows(::GetCurrentThreadId(), &CollectWindow, reinterpret_cast<LPARAM>(&found));
    for (HWND window : found.windows) {
        if (ClassName(window) != L"#32770" || !::IsWindowVisible(window)) continue;
        if (std::find(known.begin(), known.end(), window) != known.end()) continue;
        if (std::find(answered.begin(), answered.end(), window) != answered.end()) continue;
        seen.push_back(Describe(window));
        answered.push_back(window);
        if (!screenshotName.empty()) {
            SaveScreenshot(screenshotName);
            screenshotName.clear();
        }
        ::PostMessageW(window, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED),
                       reinterpret_cast<LPARAM>(::GetDlgItem(window, IDOK)));
    }
}

bool SaveScreenshot(const std::string& name) {
    const std::string dir = PELORIN_SCREENSHOT_DIR;
    const std::string file = dir + "/" + name + ".png";
    const std::wstring done = WindowsPath(file);
    ::CreateDirectoryW(WindowsPath(dir).c_str(), nullptr);
    ::DeleteFileW(done.c_str());

    // import runs as a Linux process, which Wine starts without a handle to wait on: it
    // writes beside the target and renames, and the rename is what we wait for.
    std::wstring command = L"/bin/sh -c \"/usr/bin/import -window root '" + win::Widen(file) +
                           L".writing.png' && mv '" + win::Widen(file) + L".writing.png' '" +
                           win::Widen(file) + L"'\"";
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION process{};
    GdiFlush();
    Pump(nullptr);
    if (!::CreateProcessW(L"Z:\\bin\\sh", command.data(), nullptr, nullptr, FALSE, 0, nullptr,
                          nullptr, &startup, &process)) {
        return false;
    }
    if (process.hProcess) ::CloseHandle(process.hProcess);
    if (process.hThread) ::CloseHandle(process.hThread);
    for (int waited = 0; waited < 10000; waited += 20) {
        if (::GetFileAttributesW(done.c_str()) != INVALID_FILE_ATTRIBUTES) return true;
        Pump(nullptr);
        ::Sleep(20);
    }
    return false;
}

}  // namespace pelorin::dialogs::testing
