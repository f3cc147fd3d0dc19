#pragma once

#include "core/console_settings.h"
#include "servers/server_settings_layout.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace pelorin {

// The console's settings in the current user's registry. UTF-8 in the program, UTF-16 at
// the API. Reads never fail: a value that is missing or of another type reads as its
// default. Write failures are not reported. Subkeys of the settings key (the server list's)
// are named relative to it, "" being the key itself.
class SettingsStore : public SettingsValues {
public:
    // keyPath is relative to HKEY_CURRENT_USER (tests give a private one).
    explicit SettingsStore(std::string keyPath);
    // Software\<companyName>\<base name of the running program>\Settings.
    static SettingsStore ForProgram(std::string_view companyName);

    const std::string& KeyPath() const { return keyPath; }

    ConsoleSettings Read() const;
    // All four, changed or not: "StartInTray", "LaunchOnStartup", "Interval", "SMTP".
    void Write(const ConsoleSettings& written) const;
    std::string ReadString(std::string_view name, std::string_view fallback) const;
    std::int32_t ReadNumber(std::string_view name, std::int32_t fallback) const;
    void WriteString(std::string_view name, std::string_view value) const;
    void WriteNumber(std::string_view name, std::int32_t value) const;

    // SettingsValues: nothing when the value is missing or of another type.
    std::optional<std::string> String(std::string_view subkey,
                                      std::string_view name) const override;
    std::optional<std::int32_t> Number(std::string_view subkey,
                                       std::string_view name) const override;
    std::vector<std::string> Subkeys(std::string_view subkey) const override;

    void WriteValue(const StoredValue& value) const;
    // Removes the subkey with everything under it.
    void RemoveSubkey(std::string_view subkey) const;

private:
    std::wstring PathOf(std::string_view subkey) const;

    std::string keyPath;
};

}  // namespace pelorin
