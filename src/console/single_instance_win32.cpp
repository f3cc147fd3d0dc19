#include "console/single_instance_win32.h"

#include "console/settings_key.h"
#include "win/text.h"

namespace pelorin {
namespace {

constexpr DWORD kFindPollMs = 50;

struct Search {
    const wchar_t* property;
    HWND found = nullptr;
};

BOOL CALLBACK FindMarked(HWND window, LPARAM context) {
    auto* search = reinterpret_cast<Search*>(context);
    if (!::GetPropW(window, search->property)) return TRUE;
    search->found = window;
    return FALSE;
}

}  // namespace

SingleInstance::SingleInstance(std::string_view settingsKeyPath)
    : name(win::Widen(SingleInstanceName(settingsKeyPath))) {
    mutex = ::CreateMutexW(nullptr, FALSE, name.c_str());
    first = !(mutex && ::GetLastError() == ERROR_ALREADY_EXISTS);
    bringForwardMessage = ::RegisterWindowMessageW(name.c_str());
}

SingleInstance::~SingleInstance() {
    if (mutex) ::CloseHandle(mutex);
}

void SingleInstance::MarkWindow(HWND window) const {
    ::SetPropW(window, name.c_str(), reinterpret_cast<HANDLE>(1));
}

void SingleInstance::UnmarkWindow(HWND window) const {
    ::RemovePropW(window, name.c_str());
}

bool SingleInstance::BringRunningForward(const std::optional<std::string>& serverName) const {
    Search search{name.c_str()};
    for (DWORD waited = 0;; waited += kFindPollMs) {
        ::EnumWindows(&FindMarked, reinterpret_cast<LPARAM>(&search));
        if (search.found || waited >= kFindWindowTimeoutMs) break;
        ::Sleep(kFindPollMs);
    }
    if (!search.found) return false;
    // This process was started by the user, so it may hand the foreground on.
    DWORD owner = 0;
    ::GetWindowThreadProcessId(search.found, &owner);
    ::AllowSetForegroundWindow(owner);
    if (!::PostMessageW(search.found, bringForwardMessage, 0, 0)) return false;
    if (!serverName) return true;
    // Sent, so the data lives until the window has copied it; it acts on it later, in its own
    // time, and a hung console cannot hold this start.
    COPYDATASTRUCT data{kServerRequestTag, static_cast<DWORD>(serverName->size()),
                        const_cast<char*>(serverName->data())};
    DWORD_PTR answer = 0;
    return ::SendMessageTimeoutW(search.found, WM_COPYDATA, 0, reinterpret_cast<LPARAM>(&data),
                                 SMTO_ABORTIFHUNG, kFindWindowTimeoutMs, &answer) != 0;
}

void BringWindowForward(HWND window) {
    ::ShowWindow(window, ::IsIconic(window) ? SW_RESTORE : SW_SHOW);
    ::SetForegroundWindow(window);
}

}  // namespace pelorin
