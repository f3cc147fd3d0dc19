#pragma once

#include <string>
#include <string_view>

namespace pelorin {

// Where the console keeps its settings (a registry key named after the program) and the name
// of the one console that runs per key.

// "prog" for "C:\Tools\prog.exe": the file name without directory and extension.
std::string ProgramBaseName(std::string_view fullPath);

// Software\<company>\<program>\Settings, relative to HKEY_CURRENT_USER.
std::string SettingsKeyPath(std::string_view companyName, std::string_view programName);

// The name of the one running console of a settings key: its named mutex, the property that
// marks its window and the message that brings the window forward all carry it. Registry keys
// ignore case and kernel object names may not hold a backslash, so the key is folded to
// lower case (ASCII) and its backslashes become slashes.
std::string SingleInstanceName(std::string_view settingsKeyPath);

}  // namespace pelorin
