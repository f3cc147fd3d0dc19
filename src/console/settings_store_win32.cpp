/*
 * Keeps the console's settings, and the subkeys under them, in a key under HKEY_CURRENT_USER. The
 * named read and write helpers go through the generic String, Number and WriteValue calls with an
 * empty subkey, which stands for the settings key itself, and PathOf joins any subkey onto the key
 * path and widens it to UTF-16. Each call opens its own win::RegistryKey, so nothing stays open
 * between calls. A failed read comes back as nothing or as the caller's fallback; a failed write
 * is dropped.
 */
#include "console/settings_store_win32.h"

#include "console/settings_key.h"
#include "win/module.h"
#include "win/registry.h"
#include "win/text.h"

#include <windows.h>

#include <iterator>
#include <utility>

namespace pelorin {
SettingsStore::SettingsStore(std::string keyPath) : keyPath(std::move(keyPath)) {}

// The key is named after the running program's base name, so copies of the program under different
// file names keep separate settings.
SettingsStore SettingsStore::ForProgram(std::string_view companyName) {
    return SettingsStore(SettingsKeyPath(companyName, ProgramBaseName(win::ModulePath())));
}

// Each value is read on its own, so a missing one takes its default without affecting the others.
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

// Each write opens the key again, so one failing does not stop the ones after it.
void SettingsStore::Write(const ConsoleSettings& written) const {
    WriteNumber(settings::kStartInTray, written.startInTray);
    WriteNumber(settings::kLaunchOnStartup, written.launchOnStartup);
    WriteNumber(settings::kMonitorInterval, written.monitorInterval);
    WriteString(settings::kServerAddress, written.serverAddress);
}

std::string SettingsStore::ReadString(std::string_view name, std::string_view fallback) const {
    // The empty subkey reads from the settings key itself; value_or turns any failure into the
    // fallback.
    return String("", name).value_or(std::string(fallback));
}

std::int32_t SettingsStore::ReadNumber(std::string_view name, std::int32_t fallback) const {
    return Number("", name).value_or(fallback);
}

void SettingsStore::WriteString(std::string_view name, std::string_view value) const {
    // A set text makes WriteValue store a REG_SZ and ignore the number 0.
    WriteValue({"", std::string(name), std::string(value), 0});
}

void SettingsStore::WriteNumber(std::string_view name, std::int32_t value) const {
    // Without text, WriteValue stores the number as a REG_DWORD.
    WriteValue({"", std::string(name), std::nullopt, value});
}

// With keyPath "Software\Co\prog\Settings" and subkey "x" the result is
// "Software\Co\prog\Settings\x"; an empty subkey gives the key path unchanged.
std::wstring SettingsStore::PathOf(std::string_view subkey) const {
    std::string path = keyPath;
    if (!subkey.empty()) {
        path += '\\';
        path += subkey;
    }
    return win::Widen(path);
}

std::optional<std::string> SettingsStore::String(std::string_view subkey,
                                                 std::string_view name) const {
    win::RegistryKey key;
    if (!key.OpenForReading(HKEY_CURRENT_USER, PathOf(subkey))) return std::nullopt;
    const std::wstring valueName = win::Widen(name);
    DWORD bytes = 0;
    if (::RegGetValueW(key.Get(), nullptr, valueName.c_str(), RRF_RT_REG_SZ, nullptr, nullptr,
                       &bytes) != ERROR_SUCCESS) {
        return std::nullopt;
    }
    // The first call only asks the size in bytes; one spare wchar_t is added, so "abc" stored as 8
    // bytes gets a buffer of 5 characters.
    std::wstring value(bytes / sizeof(wchar_t) + 1, L'\0');
    bytes = static_cast<DWORD>(value.size() * sizeof(wchar_t));
    if (::RegGetValueW(key.Get(), nullptr, valueName.c_str(), RRF_RT_REG_SZ, nullptr, value.data(),
                       &bytes) != ERROR_SUCCESS) {
        return std::nullopt;
    }
    // Trimming at the first null drops the terminator and the spare slot before narrowing to
    // UTF-8.
    value.resize(wcsnlen(value.c_str(), value.size()));
    return win::Narrow(value);
}

std::optional<std::int32_t> SettingsStore::Number(std::string_view subkey,
                                                  std::string_view name) const {
    win::RegistryKey key;
    if (!key.OpenForReading(HKEY_CURRENT_USER, PathOf(subkey))) return std::nullopt;
    DWORD value = 0;
    DWORD bytes = sizeof(value);
    if (::RegGetValueW(key.Get(), nullptr, win::Widen(name).c_str(), RRF_RT_REG_DWORD, nullptr,
                       &value, &bytes) != ERROR_SUCCESS) {
        return std::nullopt;
    }
    // Reinterpreted as signed: a stored 0xFFFFFFFF comes back as -1.
    return static_cast<std::int32_t>(value);
}

// Gives the names of the direct subkeys in the order the registry enumerates them, or an empty
// list when the key cannot be opened.
std::vector<std::string> SettingsStore::Subkeys(std::string_view subkey) const {
    std::vector<std::string> names;
    win::RegistryKey key;
    if (!key.OpenForReading(HKEY_CURRENT_USER, PathOf(subkey))) return names;
    // A registry key name is at most 255 characters.
    wchar_t name[256];
    for (DWORD i = 0;; ++i) {
        // Reset before each call because RegEnumKeyExW overwrites it with the name's length,
        // terminator excluded, which then bounds the string_view.
        DWORD length = static_cast<DWORD>(std::size(name));
        if (::RegEnumKeyExW(key.Get(), i, name, &length, nullptr, nullptr, nullptr, nullptr) !=
            ERROR_SUCCESS) {
            // The first index that fails ends the listing; normally that is ERROR_NO_MORE_ITEMS
            // past the last subkey.
            break;
        }
        names.push_back(win::Narrow(std::wstring_view(name, length)));
    }
    return names;
}

void SettingsStore::WriteValue(const StoredValue& value) const {
    win::RegistryKey key;
    if (!key.OpenForWriting(HKEY_CURRENT_USER, PathOf(value.subkey))) return;
    const std::wstring name = win::Widen(value.name);
    // Whether text is set decides the type: REG_SZ with the terminator counted in its size,
    // otherwise the number as a REG_DWORD.
    if (value.text) {
        const std::wstring wide = win::Widen(*value.text);
        ::RegSetValueExW(key.Get(), name.c_str(), 0, REG_SZ,
                         reinterpret_cast<const BYTE*>(wide.c_str()),
                         static_cast<DWORD>((wide.size() + 1) * sizeof(wchar_t)));
        return;
    }
    // A negative number is stored as its two's-complement DWORD, -1 as 0xFFFFFFFF.
    const auto stored = static_cast<DWORD>(value.number);
    ::RegSetValueExW(key.Get(), name.c_str(), 0, REG_DWORD, reinterpret_cast<const BYTE*>(&stored),
                     sizeof(stored));
}

void SettingsStore::RemoveSubkey(std::string_view subkey) const {
    // An empty subkey returns at once, so the settings key itself is never deleted through this
    // call; a failed delete is not reported.
    if (subkey.empty()) return;
    ::RegDeleteTreeW(HKEY_CURRENT_USER, PathOf(subkey).c_str());
}

}  // namespace pelorin
