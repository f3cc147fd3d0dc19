/*
 * Implements the installation probes used by the package tests on Windows: known-folder paths,
 * shell link targets, version resource text, raw resources, registry reads and writes, and child
 * processes started and awaited. The registry helpers come in two layers. The KeyPath forms open
 * any root key through win::RegistryKey, and the wchar_t forms pass through UserKey to
 * HKEY_CURRENT_USER. RunAndWait and WaitUntil give up after their timeout. RunningConsole holds
 * its child's process and thread handles from construction to destruction, ending the child if it
 * still runs.
 */
#include "installation.h"

#include "win/handles.h"
#include "win/registry.h"
#include "win/text.h"

#include <objbase.h>
#include <shlobj.h>
#include <shobjidl.h>

#include <vector>

namespace pelorin::testing {
namespace {

// The exact title the console search matches; a window of the right process with any other title
// is passed over.
constexpr wchar_t kConsoleTitle[] = L"Tarvose Mail Server 4.0 - 遠端管理工具";
// WaitUntil adds this step to its elapsed count each round instead of reading a clock, so the time
// spent in done() is not counted.
constexpr DWORD kPollMs = 100;

// Empty on failure, so a path built on it lacks its root folder instead of reporting an error.
std::wstring KnownFolder(int csidl) {
    wchar_t path[MAX_PATH] = {};
    if (FAILED(::SHGetFolderPathW(nullptr, csidl, nullptr, 0, path))) return {};
    return path;
}

// State shared between WaitForWindow and the EnumWindows callback, passed through the LPARAM.
struct WindowSearch {
    DWORD processId;
    HWND found;
};

BOOL CALLBACK MatchConsole(HWND window, LPARAM context) {
    auto* search = reinterpret_cast<WindowSearch*>(context);
    DWORD owner = 0;
    ::GetWindowThreadProcessId(window, &owner);
    // GetWindowTextW truncates titles longer than the 64-character buffer, and a truncated title
    // no longer equals kConsoleTitle.
    wchar_t title[64] = {};
    ::GetWindowTextW(window, title, 64);
    if (owner == search->processId && std::wstring(title) == kConsoleTitle) {
        search->found = window;
        // Returning FALSE stops EnumWindows at the first match; TRUE goes on to the next window.
        return FALSE;
    }
    return TRUE;
}

}  // namespace

std::wstring InstallFolder() {
    return KnownFolder(CSIDL_LOCAL_APPDATA) + L"\\Programs\\Pelorin";
}

std::wstring StartMenuLink() {
    return KnownFolder(CSIDL_PROGRAMS) + L"\\Pelorin.lnk";
}

std::wstring StartupLink() {
    return KnownFolder(CSIDL_PROGRAMS) + L"\\Startup\\Pelorin.lnk";
}

std::wstring MachineInstallFolder(bool i686) {
    return KnownFolder(i686 ? CSIDL_PROGRAM_FILESX86 : CSIDL_PROGRAM_FILES) + L"\\Pelorin";
}

std::wstring MachineStartMenuLink() {
    const std::wstring common = KnownFolder(CSIDL_COMMON_PROGRAMS) + L"\\Pelorin.lnk";
    // The all-users link wins when it exists. When neither link exists it is still returned, so a
    // check for absence looks at that one.
    return PathExists(common) || !PathExists(StartMenuLink()) ? common : StartMenuLink();
}

bool PathExists(const std::wstring& path) {
    return ::GetFileAttributesW(path.c_str()) != INVALID_FILE_ATTRIBUTES;
}

std::wstring LinkTarget(const std::wstring& link) {
    ::CoInitialize(nullptr);
    std::wstring target;
    IShellLinkW* shellLink = nullptr;
    // The link is loaded through the shell link's IPersistFile and then asked for its path; any
    // failed step leaves the target empty.
    if (SUCCEEDED(::CoCreateInstance(CLSID_ShellLink, nullptr, CLSCTX_INPROC_SERVER,
                                     IID_IShellLinkW, reinterpret_cast<void**>(&shellLink)))) {
        IPersistFile* file = nullptr;
        if (SUCCEEDED(
                shellLink->QueryInterface(IID_IPersistFile, reinterpret_cast<void**>(&file)))) {
            wchar_t path[MAX_PATH] = {};
            if (SUCCEEDED(file->Load(link.c_str(), STGM_READ)) &&
                SUCCEEDED(shellLink->GetPath(path, MAX_PATH, nullptr, 0))) {
                target = path;
            }
            file->Release();
        }
        shellLink->Release();
    }
    ::CoUninitialize();
    return target;
}

std::wstring FileVersionText(const std::wstring& program) {
    return VersionText(program, L"040404b0", L"FileVersion");
}

std::wstring VersionText(const std::wstring& program, const std::wstring& block,
                         const std::wstring& name) {
    DWORD ignored = 0;
    // This call only reports the buffer size; 0 means the file has no version resource or cannot
    // be read.
    const DWORD size = ::GetFileVersionInfoSizeW(program.c_str(), &ignored);
    if (size == 0) return {};
    std::vector<BYTE> data(size);
    if (!::GetFileVersionInfoW(program.c_str(), 0, size, data.data())) return {};
    void* value = nullptr;
    UINT length = 0;
    // The query path is \StringFileInfo\<block>\<name>, so block must match a translation the
    // resource carries.
    const std::wstring path = L"\\StringFileInfo\\" + block + L"\\" + name;
    if (!::VerQueryValueW(data.data(), path.c_str(), &value, &length) || length == 0) return {};
    // For string values the length counts wide characters including the terminating null, so
    // length - 1 drops it.
    return std::wstring(static_cast<const wchar_t*>(value), length - 1);
}

std::optional<std::string> ResourceBytes(const std::wstring& program, const wchar_t* type,
                                         const wchar_t* name) {
    // Loading as a data file and image resource maps the file without running its code, which also
    // reaches a 32-bit program's resources.
    const win::Library module(::LoadLibraryExW(
        program.c_str(), nullptr, LOAD_LIBRARY_AS_DATAFILE | LOAD_LIBRARY_AS_IMAGE_RESOURCE));
    if (!module) return std::nullopt;
    const HRSRC found = ::FindResourceW(module.Get(), name, type);
    if (!found) return std::nullopt;
    const HGLOBAL loaded = ::LoadResource(module.Get(), found);
    const void* bytes = loaded ? ::LockResource(loaded) : nullptr;
    if (!bytes) return std::nullopt;
    // The length comes from SizeofResource, so zero bytes inside the resource are kept.
    return std::string(static_cast<const char*>(bytes), ::SizeofResource(module.Get(), found));
}

namespace {

KeyPath UserKey(const wchar_t* key) {
    return {HKEY_CURRENT_USER, key};
}

}  // namespace

void PrintTo(const KeyPath& key, std::ostream* out) {
    *out << win::Narrow(key.path);
}

bool KeyExists(const KeyPath& key) {
    win::RegistryKey opened;
    return opened.OpenForReading(key.root, key.path);
}

std::optional<std::wstring> RegistryText(const KeyPath& key, const wchar_t* name) {
    win::RegistryKey opened;
    if (!opened.OpenForReading(key.root, key.path)) return std::nullopt;
    // REG_EXPAND_SZ too (as MsiExec's UninstallString is), left unexpanded.
    constexpr DWORD kTexts = RRF_RT_REG_SZ | RRF_RT_REG_EXPAND_SZ | RRF_NOEXPAND;
    // This first RegGetValueW has no buffer and only reports the size in bytes, terminator
    // included.
    DWORD bytes = 0;
    if (::RegGetValueW(opened.Get(), nullptr, name, kTexts, nullptr, nullptr, &bytes) !=
        ERROR_SUCCESS)
        return std::nullopt;
    // One wide character more than the reported size keeps the text null-terminated; the wstring
    // then stops at the first null.
    std::vector<wchar_t> text(bytes / sizeof(wchar_t) + 1, L'\0');
    if (::RegGetValueW(opened.Get(), nullptr, name, kTexts, nullptr, text.data(), &bytes) !=
        ERROR_SUCCESS)
        return std::nullopt;
    return std::wstring(text.data());
}

std::optional<DWORD> RegistryNumber(const KeyPath& key, const wchar_t* name) {
    win::RegistryKey opened;
    if (!opened.OpenForReading(key.root, key.path)) return std::nullopt;
    DWORD value = 0;
    // RRF_RT_REG_DWORD makes a value of any other type fail, giving nothing instead of a misread
    // number.
    DWORD bytes = sizeof value;
    if (::RegGetValueW(opened.Get(), nullptr, name, RRF_RT_REG_DWORD, nullptr, &value, &bytes) !=
        ERROR_SUCCESS)
        return std::nullopt;
    return value;
}

std::vector<KeyPath> MachineUninstallEntries(const wchar_t* uninstallKey,
                                             const std::wstring& displayName) {
    std::vector<KeyPath> found;
    win::RegistryKey opened;
    if (!opened.OpenForReading(HKEY_LOCAL_MACHINE, uninstallKey)) return found;
    // Registry key names are at most 255 characters, so 256 fits any subkey name with its null.
    constexpr DWORD kLongestKeyName = 256;
    wchar_t name[kLongestKeyName];
    // Enumeration ends at the first index that fails, usually past the last subkey. An entry
    // without a DisplayName compares as nullopt and is skipped.
    for (DWORD index = 0;; ++index) {
        DWORD length = kLongestKeyName;
        if (::RegEnumKeyExW(opened.Get(), index, name, &length, nullptr, nullptr, nullptr,
                            nullptr) != ERROR_SUCCESS)
            break;
        KeyPath entry{HKEY_LOCAL_MACHINE, std::wstring(uninstallKey) + L"\\" + name};
        if (RegistryText(entry, L"DisplayName") == displayName) found.push_back(entry);
    }
    return found;
}

bool KeyExists(const wchar_t* key) {
    return KeyExists(UserKey(key));
}

std::optional<std::wstring> RegistryText(const wchar_t* key, const wchar_t* name) {
    return RegistryText(UserKey(key), name);
}

std::optional<DWORD> RegistryNumber(const wchar_t* key, const wchar_t* name) {
    return RegistryNumber(UserKey(key), name);
}

// The size passed counts the terminating null, so the stored REG_SZ text ends in one.
void WriteRegistryText(const wchar_t* key, const wchar_t* name, const std::wstring& value) {
    ::RegSetKeyValueW(HKEY_CURRENT_USER, key, name, REG_SZ, value.c_str(),
                      static_cast<DWORD>((value.size() + 1) * sizeof(wchar_t)));
}

void WriteRegistryNumber(const wchar_t* key, const wchar_t* name, DWORD value) {
    ::RegSetKeyValueW(HKEY_CURRENT_USER, key, name, REG_DWORD, &value, sizeof value);
}

std::optional<DWORD> RunAndWait(const std::wstring& commandLine, DWORD timeoutMs) {
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    // CreateProcessW may write into the command-line buffer, so a modifiable copy is passed.
    std::wstring line = commandLine;
    PROCESS_INFORMATION process{};
    if (!::CreateProcessW(nullptr, line.data(), nullptr, nullptr, FALSE, CREATE_NO_WINDOW, nullptr,
                          nullptr, &startup, &process))
        return std::nullopt;
    std::optional<DWORD> result;
    // Unless the process ends in time, whether by timeout or a failed wait, it is ended by force
    // and nothing is returned.
    if (::WaitForSingleObject(process.hProcess, timeoutMs) == WAIT_OBJECT_0) {
        DWORD code = 0;
        ::GetExitCodeProcess(process.hProcess, &code);
        result = code;
    } else {
        ::TerminateProcess(process.hProcess, 99);
    }
    ::CloseHandle(process.hProcess);
    ::CloseHandle(process.hThread);
    return result;
}

bool WaitUntil(const std::function<bool()>& done, DWORD timeoutMs) {
    // done is checked before the first sleep and once more after the last. With timeoutMs 0 it is
    // checked exactly once.
    for (DWORD waited = 0;; waited += kPollMs) {
        if (done()) return true;
        if (waited >= timeoutMs) return false;
        ::Sleep(kPollMs);
    }
}

RunningConsole::RunningConsole(const std::wstring& program) {
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    // The quoted path keeps a program path with spaces as one argument; the same path is also
    // given as the application name.
    std::wstring line = L"\"" + program + L"\"";
    // On failure process is reset to zeros, and every other member treats a null hProcess as no
    // process.
    if (!::CreateProcessW(program.c_str(), line.data(), nullptr, nullptr, FALSE, 0, nullptr,
                          nullptr, &startup, &process))
        process = {};
}

RunningConsole::~RunningConsole() {
    if (!process.hProcess) return;
    // A zero-time wait tells whether the child still runs; only then is it ended and given up to
    // 10 s to go before the handles close.
    if (::WaitForSingleObject(process.hProcess, 0) == WAIT_TIMEOUT) {
        ::TerminateProcess(process.hProcess, 99);
        ::WaitForSingleObject(process.hProcess, 10000);
    }
    ::CloseHandle(process.hProcess);
    ::CloseHandle(process.hThread);
}

HWND RunningConsole::WaitForWindow(DWORD timeoutMs) {
    if (!process.hProcess) return nullptr;
    WindowSearch search{process.dwProcessId, nullptr};
    // Each poll enumerates the top-level windows again until one with this process id and the
    // console title appears; search.found carries the result, so WaitUntil's own return is not
    // used.
    WaitUntil(
        [&] {
            ::EnumWindows(&MatchConsole, reinterpret_cast<LPARAM>(&search));
            return search.found != nullptr;
        },
        timeoutMs);
    // Let the window's first messages be handled before anyone talks to it.
    if (search.found) ::WaitForInputIdle(process.hProcess, 5000);
    return search.found;
}

std::optional<DWORD> RunningConsole::WaitForExit(DWORD timeoutMs) {
    // Nothing both when no process started and when it still runs after timeoutMs.
    if (!process.hProcess || ::WaitForSingleObject(process.hProcess, timeoutMs) != WAIT_OBJECT_0)
        return std::nullopt;
    DWORD code = 0;
    ::GetExitCodeProcess(process.hProcess, &code);
    return code;
}

}  // namespace pelorin::testing
