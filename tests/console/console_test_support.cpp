/*
 * Helpers shared by the console's window tests. PrivateSettingsKey removes its key tree both when
 * it is built and when it is destroyed, so each test starts and ends without leftovers; its
 * readers return an empty string or -1 when a value is missing or has another type. The free
 * functions check a window timer, the test program's folder, whether a list box shows its last
 * row, and the clipboard's Unicode text.
 */
#include "console_test_support.h"

#include "win/text.h"

namespace pelorin::testing {
namespace {

std::wstring CompanyKey() {
    return L"Software\\Brenvale, Inc.";
}

}  // namespace

PrivateSettingsKey::PrivateSettingsKey(const std::string& programName)
    : programKey(win::Narrow(CompanyKey()) + "\\" + programName), path(programKey + "\\Settings") {
    // Clears whatever an earlier run that stopped early left under the key.
    Remove();
}

PrivateSettingsKey::~PrivateSettingsKey() {
    Remove();
}

// The tree is deleted and then the key itself; both results are ignored, so removing a key that
// does not exist does nothing.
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
    // RRF_RT_REG_SZ rejects values of other types, and a string longer than the 1024-character
    // buffer fails with ERROR_MORE_DATA, so both cases give an empty string.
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
        // -1 cannot be a DWORD, so it tells a missing or mistyped value apart from a stored 0.
        return -1;
    }
    return value;
}

bool TimerRunning(HWND window, UINT_PTR id, UINT period) {
    // KillTimer fails when the window has no timer with that ID, which answers the question; a
    // running timer is stopped, then started again with the given period, so the caller must pass
    // the period the window uses, and the wait restarts from zero.
    if (!::KillTimer(window, id)) return false;
    ::SetTimer(window, id, period, nullptr);
    return true;
}

std::wstring TestDirectory() {
    wchar_t path[MAX_PATH] = {};
    ::GetModuleFileNameW(nullptr, path, MAX_PATH);
    std::wstring directory(path);
    // Keeps everything up to and including the last backslash; with no backslash, npos + 1 wraps
    // to 0 and the result is empty.
    directory.resize(directory.find_last_of(L'\\') + 1);
    return directory;
}

bool NewestInView(HWND list) {
    const auto count = static_cast<int>(::SendMessageW(list, LB_GETCOUNT, 0, 0));
    const auto top = static_cast<int>(::SendMessageW(list, LB_GETTOPINDEX, 0, 0));
    const auto rowHeight = static_cast<int>(::SendMessageW(list, LB_GETITEMHEIGHT, 0, 0));
    RECT client{};
    ::GetClientRect(list, &client);
    // Counts only rows shown in full: rows of 16 in a client 130 high give 8; a zero row height
    // counts none.
    const int fullRows = rowHeight > 0 ? client.bottom / rowHeight : 0;
    // With 20 rows, top row 12 and 8 full rows, 12 + 8 = 20 reaches the count, so the last row is
    // in view.
    return count == 0 || top + fullRows >= count;
}

std::wstring ClipboardText() {
    std::wstring text;
    // With no owner window the clipboard is opened for this task; the marker string tells a
    // clipboard held by another program apart from one with no text, which returns empty.
    if (!::OpenClipboard(nullptr)) return L"<clipboard busy>";
    if (HANDLE data = ::GetClipboardData(CF_UNICODETEXT)) {
        if (const auto* chars = static_cast<const wchar_t*>(::GlobalLock(data))) {
            text = chars;
            ::GlobalUnlock(data);
        }
    }
    ::CloseClipboard();
    return text;
}

}  // namespace pelorin::testing
