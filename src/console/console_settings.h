#pragma once

#include "core/settings_value.h"

#include <string>
#include <string_view>

namespace pelorin {

// "prog" for "C:\Tools\prog.exe": the file name without directory and extension.
std::string ProgramBaseName(std::string_view fullPath);

// Software\<company>\<program>\Settings, relative to HKEY_CURRENT_USER.
std::string SettingsKeyPath(std::string_view companyName, std::string_view programName);

}  // namespace pelorin
