/*
 * Reads and writes the console's settings as values of one key under HKEY_CURRENT_USER, converting
 * between the program's UTF-8 and the API's UTF-16. Each read or write opens the key afresh
 * through a scoped RegistryKey that closes it on return, so no handle is held between calls. Reads
 * fall back to the caller's default when the key or value is missing or of another type. Writes do
 * nothing when the key cannot be opened or created.
 */
#include "console/settings_store.h"

#include "win/text.h"

#include <windows.h>

#include <utility>

namespace pelorin {
namespace {

// An open registry key, closed when the owner goes.
class RegistryKey {
public:
    RegistryKey() = default;
    // Closes only a non-null handle, so a key that was never opened is left alone.
    ~RegistryKey() {
        if (key) ::RegCloseKey(key);
    }
    RegistryKey(const RegistryKey&) = delete;
    RegistryKey& operator=(const RegistryKey&) = delete;

    bool OpenForReading(const std::wstring& path) {
        return ::RegOpenKeyExW(HKEY_CURRENT_USER, path.c_str(), 0, KEY_READ, &key) == ERROR_SUCCESS;
    }
    // Opens the key for writing, creating it when it is missing, so a first write on a fresh
    // profile has somewhere to go.
    bool OpenForWriting(const std::wstring& path) {
        return ::RegCreateKeyExW(HKEY_CURRENT_USER, path.c_str(), 0, nullptr,
                                 REG_OPTION_NON_VOLATILE, KEY_WRITE, nullptr, &key,
                                 nullptr) == ERROR_SUCCESS;
    }
    HKEY Get() const { return key; }

private:
    HKEY key = nullptr;
};

}  // namespace

SettingsStore::SettingsStore(std::string keyPath) : keyPath(std::move(keyPath)) {}

SettingsStore SettingsStore::ForProgram(std::string_view companyName) {
    // The buffer holds MAX_PATH characters, and the length returned, which excludes the
    // terminator, trims it to the path; a return of 0 leaves the path empty.
    std::wstring path(MAX_PATH, L'\0');
    const DWORD length =
        ::GetModuleFileNameW(nullptr, path.data(), static_cast<DWORD>(path.size()));
    path.resize(length);
    return SettingsStore(SettingsKeyPath(companyName, ProgramBaseName(win::Narrow(path))));
}

// Each value is read on its own, so the key is opened four times; the address falls back to empty,
// the numbers to their defaults.
ConsoleSettings SettingsStore::Read() const {
    ConsoleSettings read;
    read.serverAddress = ReadString(settings::kServerAddress, "");
    read.monitorInterval =
        ReadNumber(settings::kMonitorInterval, settings::kDefaultMonitorInterval);
    read.startInTray = ReadNumber(settings::kStartInTray, settings::kDefaultStartInTray);
    read.launchOnStartup =
        ReadNumber(settings::kLaunchOnStartup, settings::kDefaultLaunchOnStartup);
    return read;
}

std::string SettingsStore::ReadString(std::string_view name, std::string_view fallback) const {
    RegistryKey key;
    if (!key.OpenForReading(win::Widen(keyPath))) return std::string(fallback);
    const std::wstring valueName = win::Widen(name);
    // The first call passes no buffer and only learns the size in bytes; one spare wchar_t is
    // added, so "abc" stored as 8 bytes gets a buffer of 5 characters.
    DWORD bytes = 0;
    if (::RegGetValueW(key.Get(), nullptr, valueName.c_str(), RRF_RT_REG_SZ, nullptr, nullptr,
                       &bytes) != ERROR_SUCCESS) {
        return std::string(fallback);
    }
    std::wstring value(bytes / sizeof(wchar_t) + 1, L'\0');
    bytes = static_cast<DWORD>(value.size() * sizeof(wchar_t));
    // Fails, giving the fallback, if the value grew or vanished between the two calls.
    if (::RegGetValueW(key.Get(), nullptr, valueName.c_str(), RRF_RT_REG_SZ, nullptr, value.data(),
                       &bytes) != ERROR_SUCCESS) {
        return std::string(fallback);
    }
    // Trimming at the first null drops the terminator and the spare slot.
    value.resize(wcsnlen(value.c_str(), value.size()));
    return win::Narrow(value);
}

std::int32_t SettingsStore::ReadNumber(std::string_view name, std::int32_t fallback) const {
    RegistryKey key;
    if (!key.OpenForReading(win::Widen(keyPath))) return fallback;
    DWORD value = 0;
    DWORD bytes = sizeof(value);
    if (::RegGetValueW(key.Get(), nullptr, win::Widen(name).c_str(), RRF_RT_REG_DWORD, nullptr,
                       &value, &bytes) != ERROR_SUCCESS) {
        return fallback;
    }
    // The DWORD is reinterpreted as signed, so a stored 0xFFFFFFFF reads as -1.
    return static_cast<std::int32_t>(value);
}

void SettingsStore::WriteString(std::string_view name, std::string_view value) const {
    RegistryKey key;
    if (!key.OpenForWriting(win::Widen(keyPath))) return;
    // The size counts the terminator as well: "abc" is stored as 8 bytes.
    const std::wstring wide = win::Widen(value);
    ::RegSetValueExW(key.Get(), win::Widen(name).c_str(), 0, REG_SZ,
                     reinterpret_cast<const BYTE*>(wide.c_str()),
                     static_cast<DWORD>((wide.size() + 1) * sizeof(wchar_t)));
}

void SettingsStore::WriteNumber(std::string_view name, std::int32_t value) const {
    RegistryKey key;
    if (!key.OpenForWriting(win::Widen(keyPath))) return;
    // A negative value is stored as its two's-complement DWORD, so -1 becomes 0xFFFFFFFF and
    // ReadNumber returns it as -1.
    const auto stored = static_cast<DWORD>(value);
    ::RegSetValueExW(key.Get(), win::Widen(name).c_str(), 0, REG_DWORD,
                     reinterpret_cast<const BYTE*>(&stored), sizeof(stored));
}

}  // namespace pelorin
