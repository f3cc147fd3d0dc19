#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace pelorin {

// The console's settings: the stored value names and their defaults. No Windows header here,
// so the rules are tested natively.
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

// The four settings as one value: held by the console, read and written by the settings
// store, passed to and from the settings dialog. A missing value reads as its default.
struct ConsoleSettings {
    std::string serverAddress;
    std::int32_t monitorInterval = settings::kDefaultMonitorInterval;
    std::int32_t startInTray = settings::kDefaultStartInTray;
    std::int32_t launchOnStartup = settings::kDefaultLaunchOnStartup;
};

}  // namespace pelorin
