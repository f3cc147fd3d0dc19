#pragma once

// What the installer leaves on the machine, seen from a test under Wine: folders, links,
// registry values, and the installed console as a running program.

#include <windows.h>

#include <functional>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

namespace pelorin::testing {

inline constexpr wchar_t kUninstallKey[] =
    L"Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\Pelorin";
inline constexpr wchar_t kProgramKey[] = L"Software\\Brenvale, Inc.\\Pelorin";
inline constexpr wchar_t kSettingsKey[] = L"Software\\Brenvale, Inc.\\Pelorin\\Settings";

// %LOCALAPPDATA%\Programs\Pelorin
std::wstring InstallFolder();
// <Programs>\Pelorin.lnk and the console's own <Programs>\Startup\Pelorin.lnk
std::wstring StartMenuLink();
std::wstring StartupLink();

// Where the MSI installs: <Program Files>\Pelorin, for the i686 package
// <Program Files (x86)>\Pelorin.
std::wstring MachineInstallFolder(bool i686);
// The MSI's Start menu link: Windows puts it into the Programs folder of all users; Wine 8's
// Windows Installer puts it into the installing user's. The one that is there (the first
// when neither is).
std::wstring MachineStartMenuLink();

bool PathExists(const std::wstring& path);
// The link's target, empty when it cannot be read.
std::wstring LinkTarget(const std::wstring& link);

// The "FileVersion" text of a program's version resource (Traditional Chinese, UTF-16 block),
// empty when it has none.
std::wstring FileVersionText(const std::wstring& program);
// A text of a program's version resource from the string block of that translation (such as
// L"000004b0"), empty when it has none.
std::wstring VersionText(const std::wstring& program, const std::wstring& block,
                         const std::wstring& name);
// The bytes of one resource of a program file, read without running it (32-bit ones too);
// nothing when the file or the resource is missing.
std::optional<std::string> ResourceBytes(const std::wstring& program, const wchar_t* type,
                                         const wchar_t* name);

// HKEY_CURRENT_USER values; nothing when missing or of another type.
bool KeyExists(const wchar_t* key);
std::optional<std::wstring> RegistryText(const wchar_t* key, const wchar_t* name);
std::optional<DWORD> RegistryNumber(const wchar_t* key, const wchar_t* name);

// The same under any root key.
struct KeyPath {
    HKEY root;
    std::wstring path;
};
// For test messages: the key's path.
void PrintTo(const KeyPath& key, std::ostream* out);
bool KeyExists(const KeyPath& key);
std::optional<std::wstring> RegistryText(const KeyPath& key, const wchar_t* name);
std::optional<DWORD> RegistryNumber(const KeyPath& key, const wchar_t* name);

// The per-machine uninstall entries of 64-bit and of 32-bit programs (a 64-bit process
// reaches the latter by their path).
inline constexpr wchar_t kMachineUninstallKey[] =
    L"Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall";
inline constexpr wchar_t kMachineUninstallKey32[] =
    L"Software\\Wow6432Node\\Microsoft\\Windows\\CurrentVersion\\Uninstall";
// The entries under one of them whose DisplayName is `displayName`.
std::vector<KeyPath> MachineUninstallEntries(const wchar_t* uninstallKey,
                                             const std::wstring& displayName);
void WriteRegistryText(const wchar_t* key, const wchar_t* name, const std::wstring& value);
void WriteRegistryNumber(const wchar_t* key, const wchar_t* name, DWORD value);

// Runs a command line without a console of its own and waits up to timeoutMs; its exit code,
// or nothing when it could not start or did not end in time (it is then ended).
std::optional<DWORD> RunAndWait(const std::wstring& commandLine, DWORD timeoutMs);

// Polls `done` every 100 ms until it holds or timeoutMs have passed; whether it held.
bool WaitUntil(const std::function<bool()>& done, DWORD timeoutMs);

// The installed console, started from its program file; ended by force if a test leaves it
// running.
class RunningConsole {
public:
    explicit RunningConsole(const std::wstring& program);
    ~RunningConsole();
    RunningConsole(const RunningConsole&) = delete;
    RunningConsole& operator=(const RunningConsole&) = delete;

    // The console window once it is there, else nullptr (after waiting up to timeoutMs).
    HWND WaitForWindow(DWORD timeoutMs);
    // Its exit code once it has ended, or nothing when it still runs after timeoutMs.
    std::optional<DWORD> WaitForExit(DWORD timeoutMs);

private:
    PROCESS_INFORMATION process{};
};

}  // namespace pelorin::testing
