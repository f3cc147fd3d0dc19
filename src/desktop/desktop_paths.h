#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace pelorin {

// The platform's path limit in UTF-16 units, terminator included.
inline constexpr std::size_t kPathLimit = 260;

// Number of UTF-16 units the UTF-8 text needs (4-byte sequences take a surrogate pair).
std::size_t Utf16Length(std::string_view utf8);

// Drive and folder of a program file, keeping the trailing backslash:
// "C:\Tools\Console\prog.exe" -> "C:\Tools\Console\", "C:\prog.exe" -> "C:\".
std::string ModuleDirectoryOf(std::string_view fullPath);

// <programs>\<subfolder>\<name>.lnk, or nothing when it would not fit in kPathLimit:
// a path that is cut would name another file.
std::optional<std::string> JoinShortcutPath(std::string_view programsFolder,
                                            std::string_view subfolder, std::string_view name);

}  // namespace pelorin
