/*
 * Builds the strings that locate the console's settings: a program's base name from its path, the
 * registry key path under a company, and a lower-cased, slash-separated instance name derived from
 * that key.
 */
#include "console/settings_key.h"

#include "core/console_settings.h"

namespace pelorin {

std::string ProgramBaseName(std::string_view fullPath) {
    const size_t slash = fullPath.find_last_of("\\/:");
    std::string_view name = slash == std::string_view::npos ? fullPath : fullPath.substr(slash + 1);
    // For "C:\Tools\prog.exe" the last backslash leaves "prog.exe" and the dot at 4 trims it to
    // "prog"; ".cfg" keeps its dot because the dot is at 0.
    const size_t dot = name.find_last_of('.');
    if (dot != std::string_view::npos && dot != 0) name = name.substr(0, dot);
    return std::string(name);
}

std::string SettingsKeyPath(std::string_view companyName, std::string_view programName) {
    std::string path = "Software\\";
    path += companyName;
    path += '\\';
    path += programName;
    path += '\\';
    path += settings::kSectionName;
    return path;
}

std::string SingleInstanceName(std::string_view settingsKeyPath) {
    std::string name = "Pelorin.Console:";
    for (const char c : settingsKeyPath) {
        if (c == '\\') {
            name += '/';
        } else if (c >= 'A' && c <= 'Z') {
            // Only ASCII A–Z are folded; all other bytes pass through unchanged.
            name += static_cast<char>(c - 'A' + 'a');
        } else {
            name += c;
        }
    }
    return name;
}

}  // namespace pelorin
