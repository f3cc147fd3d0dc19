#pragma once

#include "core/console_settings.h"

#include <cstdint>
#include <string>
#include <string_view>

namespace pelorin {

// The console's settings in the current user's registry. UTF-8 in the program, UTF-16 at
// the API. Reads never fail: a value that is missing or of another type reads as its
// default. Write failures are not reported.
class SettingsStore {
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

private:
    std::string keyPath;
};

}  // namespace pelorin
