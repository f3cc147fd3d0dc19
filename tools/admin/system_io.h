#pragma once

#include "core/password_file.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "messages.h"

namespace pelorin::admin {

// The few things the program needs from the operating system, in UTF-8 on every platform.
// Implemented once for POSIX (system_io_posix.cpp) and once for Windows (system_io_win32.cpp).

// Process-wide set-up for the lifetime of main: on Windows the sockets library and the
// console's handling of UTF-8. Nothing to do on POSIX.
class PlatformScope {
public:
    PlatformScope();
    ~PlatformScope();
    PlatformScope(const PlatformScope&) = delete;
    PlatformScope& operator=(const PlatformScope&) = delete;
    bool Ready() const;

private:
    struct Held;  // what the platform keeps for the run
    std::unique_ptr<Held> held;
};

// The arguments after the program name.
std::vector<std::string> CommandLineArguments(int argc, char** argv);

std::optional<std::string> EnvironmentVariable(const std::string& name);

// The language of the user's own texts: the locale's on POSIX, the UI language on Windows.
Language UserLanguage();

// A password file, read without waiting on it and at most kMaxPasswordFileBytes.
PasswordFileRead ReadSecretFile(const std::string& path, std::string& content);

// False when something other than a regular file (a device, a FIFO, a folder) has the name:
// replacing it would take its place.
bool IsRegularFileOrAbsent(const std::string& path);

// Replaces the file at path with content so that a reader sees the old file or the new one,
// never a part: a temporary file in the same folder is written, flushed to disk and renamed
// over it. False with the system's reason when that failed; the old file is then untouched.
bool ReplaceFileContent(const std::string& path, std::string_view content, std::string& reason);

// Raises the soft limit of open descriptors to wanted where the hard limit allows. The limit
// in force when it stays below wanted; nullopt when it suffices (always on Windows, where
// sockets do not count against such a limit).
std::optional<std::uint64_t> RaiseDescriptorLimit(std::uint64_t wanted);

enum class Stream { kOut, kErr };

bool IsTerminal(Stream stream);
// Makes the terminal interpret ANSI colour sequences where that needs switching on.
bool EnableAnsiColour(Stream stream);
// Whether the terminal is known to show 24-bit colour; 256 colours are assumed otherwise.
bool TerminalHasTrueColour();
void Write(Stream stream, std::string_view text);

// Writes the prompt to the terminal and reads one line from it with echo off. nullopt when
// there is no terminal, input ended or interrupted() turned true.
std::optional<std::string> PromptHidden(const std::string& prompt,
                                        const std::function<bool()>& interrupted);

}  // namespace pelorin::admin
