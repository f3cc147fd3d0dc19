#include "console_test_support.h"

#include "win/text.h"

#include <vector>

namespace pelorin::testing {
namespace {

std::wstring CompanyKey() {
    return L"Software\\Brenvale, Inc.";
}

// The thread timer's procedure has no context argument: the one pending answer lives here.
struct PendingAnswer {
    std::wstring caption;
    std::function<void(HWND)> answer;
    bool seen = false;
};
PendingAnswer* pending = nullptr;

void CALLBACK AnswerTick(HWND, UINT, UINT_PTR, DWORD) {
    if (!pending || pending->seen) return;
    const HWND dialog = ::FindWindowW(L"#32770", pending->caption.c_str());
    if (!dialog || ::GetWindowThreadProcessId(dialog, nullptr) != ::GetCurrentThreadId()) return;
    pending->seen = true;
    pending->answer(dialog);
}

}  // namespace

PrivateSettingsKey::PrivateSettingsKey(const std::string& programName)
    : programKey(win::Narrow(CompanyKey()) + "\\" + programName), path(programKey + "\\Settings") {
    Remove();
}

PrivateSettingsKey::~PrivateSettingsKey() {
    Remove();
}

void PrivateSettingsKey::Remove() const {
    ::RegDeleteTreeW(HKEY_CURRENT_USER, win::Widen(programKey).c_str());
    ::RegDeleteKeyW(HKEY_CURRENT_USER, win::Widen(programKey).c_str());
}

bool PrivateSettingsKey::HasValue(const std::string& name) const {
    return ::RegGetValueW(HKEY_CURRENT_USER, win::Widen(path).c_str(), win::Widen(name).c_str(),
                          RRF_RT_ANY, nullptr, nullptr, nullptr) == ERROR_SUCCESS;
}

std::wstring PrivateSettingsKey::String(const std::string& name) const {
    wchar_t buffer[1024] = {};
    DWORD bytes = sizeof(buffer);
    if (::RegGetValueW(HKEY_CURRENT_USER, win::Widen(path).c_str(), win::Widen(name).c_str(),
                       RRF_RT_REG_SZ, nullptr, buffer, &bytes) != ERROR_SUCCESS) {
        return {};
    }
    return buffer;
}

long long PrivateSettingsKey::Number(const std::string& name) const {
    DWORD value = 0;
    DWORD bytes = sizeof(value);
    if (::RegGetValueW(HKEY_CURRENT_USER, win::Widen(path).c_str(), win::Widen(name).c_str(),
                       RRF_RT_REG_DWORD, nullptr, &value, &bytes) != ERROR_SUCCESS) {
        return -1;
    }
    return value;
}

bool AnswerDialog(const std::wstring& caption, const std::function<void(HWND)>& answer,
                  const std::function<void()>& action) {
    PendingAnswer state{caption, answer, false};
    pending = &state;
    const UINT_PTR timer = ::SetTimer(nullptr, 0, 50, &AnswerTick);
    action();
    ::KillTimer(nullptr, timer);
    pending = nullptr;
    return state.seen;
}

bool TimerRunning(HWND window, UINT_PTR id, UINT period) {
    if (!::KillTimer(window, id)) return false;
    ::SetTimer(window, id, period, nullptr);
    return true;
}

void PumpMessages(int milliseconds) {
    const DWORD end = ::GetTickCount() + static_cast<DWORD>(milliseconds);
    do {
        MSG message;
        while (::PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
            ::TranslateMessage(&message);
            ::DispatchMessageW(&message);
        }
        if (milliseconds > 0) ::Sleep(10);
    } while (static_cast<int>(end - ::GetTickCount()) > 0);
}

std::wstring TestDirectory() {
    wchar_t path[MAX_PATH] = {};
    ::GetModuleFileNameW(nullptr, path, MAX_PATH);
    std::wstring directory(path);
    directory.resize(directory.find_last_of(L'\\') + 1);
    return directory;
}

bool SaveScreenshot(const std::string& name) {
    // The test program sits in <build>/tests/console; Wine maps the Linux root to Z:.
    const std::string linuxDirectory = PELORIN_CONSOLE_SCREENSHOTS;
    const std::string file = linuxDirectory + "/" + name + ".png";
    std::wstring windowsFile = L"Z:" + win::Widen(file);
    for (wchar_t& c : windowsFile) {
        if (c == L'/') c = L'\\';
    }
    ::DeleteFileW(windowsFile.c_str());
    ::GdiFlush();
    PumpMessages(100);
    // Wine starts a Linux program without a handle to wait on; the rename at the end is the
    // sign that the picture is complete.
    std::wstring command = win::Widen("/bin/sh -c \"mkdir -p '" + linuxDirectory +
                                      "' && /usr/bin/import -window root '" + file +
                                      ".part.png' && mv '" + file + ".part.png' '" + file + "'\"");
    STARTUPINFOW startup{};
    startup.cb = sizeof(startup);
    PROCESS_INFORMATION process{};
    if (!::CreateProcessW(L"Z:\\bin\\sh", command.data(), nullptr, nullptr, FALSE, 0, nullptr,
                          nullptr, &startup, &process)) {
        return false;
    }
    if (process.hThread) ::CloseHandle(process.hThread);
    if (process.hProcess) ::CloseHandle(process.hProcess);
    for (int waited = 0; waited < 10000; waited += 20) {
        if (::GetFileAttributesW(windowsFile.c_str()) != INVALID_FILE_ATTRIBUTES) return true;
        PumpMessages(20);
    }
    return false;
}

}  // namespace pelorin::testing
