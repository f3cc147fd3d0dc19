#include "console/settings_store_win32.h"

#include "console/settings_key.h"
#include "win/module.h"
#include "win/registry.h"
#include "win/text.h"

#include <windows.h>

#include <utility>

namespace pelorin {
SettingsStore::SettingsStore(std::string keyPath) : keyPath(std::move(keyPath)) {}

SettingsStore SettingsStore::ForProgram(std::string_view companyName) {
    return SettingsStore(SettingsKeyPath(companyName, ProgramBaseName(win::ModulePath())));
}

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

void SettingsStore::Write(const ConsoleSettings& written) const {
    WriteNumber(settings::kStartInTray, written.startInTray);
    WriteNumber(settings::kLaunchOnStartup, written.launchOnStartup);
    WriteNumber(settings::kMonitorInterval, written.monitorInterval);
    WriteString(settings::kServerAddress, written.serverAddress);
}

std::string SettingsStore::ReadString(std::string_view name, std::string_view fallback) const {
    win::RegistryKey key;
    if (!key.OpenForReading(HKEY_CURRENT_USER, win::Widen(keyPath))) return std::string(fallback);
    const std::wstring valueName = win::Widen(name);
    DWORD bytes = 0;
    if (::RegGetValueW(key.Get(), nullptr, valueName.c_str(), RRF_RT_REG_SZ, nullptr, nullptr,
                       &bytes) != ERROR_SUCCESS) {
        return std::string(fallback);
    }
    std::wstring value(bytes / sizeof(wchar_t) + 1, L'\0');
    bytes = static_cast<DWORD>(value.size() * sizeof(wchar_t));
    if (::RegGetValueW(key.Get(), nullptr, valueName.c_str(), RRF_RT_REG_SZ, nullptr, value.data(),
                       &bytes) != ERROR_SUCCESS) {
        return std::string(fallback);
    }
    value.resize(wcsnlen(value.c_str(), value.size()));
    return win::Narrow(value);
}

std::int32_t SettingsStore::ReadNumber(std::string_view name, std::int32_t fallback) const {
    win::RegistryKey key;
    if (!key.OpenForReading(HKEY_CURRENT_USER, win::Widen(keyPath))) return fallback;
    DWORD value = 0;
    DWORD bytes = sizeof(value);
    if (::RegGetValueW(key.Get(), nullptr, win::Widen(name).c_str(), RRF_RT_REG_DWORD, nullptr,
                       &value, &bytes) != ERROR_SUCCESS) {
        return fallback;
    }
    return static_cast<std::int32_t>(value);
}

void SettingsStore::WriteString(std::string_view name, std::string_view value) const {
    win::RegistryKey key;
    if (!key.OpenForWriting(HKEY_CURRENT_USER, win::Widen(keyPath))) return;
    const std::wstring wide = win::Widen(value);
    ::RegSetValueExW(key.Get(), win::Widen(name).c_str(), 0, REG_SZ,
                     reinterpret_cast<const BYTE*>(wide.c_str()),
                     static_cast<DWORD>((wide.size() + 1) * sizeof(wchar_t)));
}

void SettingsStore::WriteNumber(std::string_view name, std::int32_t value) const {
    win::RegistryKey key;
    if (!key.OpenForWriting(HKEY_CURRENT_USER, win::Widen(keyPath))) return;
    const auto stored = static_cast<DWORD>(value);
    ::RegSetValueExW(key.Get(), win::Widen(name).c_str(), 0, REG_DWORD,
                     reinterpret_cast<const BYTE*>(&stored), sizeof(stored));
}

}  // namespace pelorin
