#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace pelorin {

// Where and how the console keeps its settings: the value names, their defaults and the key
// path under HKEY_CURRENT_USER. No Windows header here, so the rules are tested natively.
namespace settings {

inline constexpr std::string_view kCompanyName = "Brenvale, Inc.";
inline constexpr std::string_view kSectionName = "Settings";

inline constexpr std::string_view kServerAddress = "SMTP";               // string
inline constexpr std::string_view kMonitorInterval = "Interval";         // 32-bit integer
inline constexpr std::string_view kStartInTray = "StartInTray";          // 32-bit integer
inline constexpr std::string_view kLaunchOnStartup = "LaunchOnStartup";  // 32-bit integer
inline constexpr std::string_view kVersion = "Version";                  // written at exit only

inline constexpr std::int32_t kDefaultMonitorInterval = 120;
inline constexpr std::int32_t kDefaultStartInTray = 0;
inline constexpr std::int32_t kDefaultLaunchOnStartup = 0;
inline constexpr std::int32_t kVersionWrittenAtExit = 1;

}  // namespace settings

// The four settings the console reads at start; a missing value reads as its default.
struct ConsoleSettings {
    std::string serverAddress;
    std::int32_t monitorInterval = settings::kDefaultMonitorInterval;
    std::int32_t startInTray = settings::kDefaultStartInTray;
    std::int32_t launchOnStartup = settings::kDefaultLaunchOnStartup;
};

// "prog" for "C:\Tools\prog.exe": the file name without directory and extension.
std::string ProgramBaseName(std::string_view fullPath);

// Software\<company>\<program>\Settings, relative to HKEY_CURRENT_USER.
std::string SettingsKeyPath(std::string_view companyName, std::string_view programName);

}  // namespace pelorin
