#include "desktop/startup_shortcut.h"

#include "desktop/desktop_paths.h"
#include "win/text.h"

#include <objbase.h>
#include <shobjidl.h>

#include <optional>

namespace pelorin {
namespace {

// The folder library stays loaded until the process ends; nothing ever frees it.
HMODULE folderLibrary = nullptr;

std::optional<std::string> ProgramsFolder() {
    const FolderPathFunction folderPath = FindFolderPathFunction();
    if (!folderPath) return std::nullopt;
    wchar_t buffer[MAX_PATH] = {};
    if (FAILED(folderPath(nullptr, CSIDL_PROGRAMS, nullptr, 0, buffer))) return std::nullopt;
    return win::Narrow(buffer);
}

// Releases a COM interface when the owner goes.
template <typename Interface>
class ComPointer {
public:
    ComPointer() = default;
    ~ComPointer() {
        if (pointer) pointer->Release();
    }
    ComPointer(const ComPointer&) = delete;
    ComPointer& operator=(const ComPointer&) = delete;
    Interface* operator->() const { return pointer; }
    Interface** Out() { return &pointer; }

private:
    Interface* pointer = nullptr;
};

// CoInitialize for the length of one call; its result is not checked, as any caller that
// already initialised the library simply gets S_FALSE and balances it here.
class ComScope {
public:
    ComScope() { ::CoInitialize(nullptr); }
    ~ComScope() { ::CoUninitialize(); }
    ComScope(const ComScope&) = delete;
    ComScope& operator=(const ComScope&) = delete;
};

}  // namespace

FolderPathFunction FindFolderPathFunction() {
    if (!folderLibrary) folderLibrary = ::LoadLibraryW(L"SHFolder.dll");
    if (!folderLibrary) return nullptr;
    return reinterpret_cast<FolderPathFunction>(
        reinterpret_cast<void*>(::GetProcAddress(folderLibrary, "SHGetFolderPathW")));
}

HRESULT CreateShortcut(std::string_view targetPath, std::string_view name,
                       std::string_view subfolder) {
    const std::optional<std::string> programs = ProgramsFolder();
    if (!programs) return E_FAIL;
    const std::optional<std::string> linkPath = JoinShortcutPath(*programs, subfolder, name);
    if (!linkPath) return HRESULT_FROM_WIN32(ERROR_FILENAME_EXCED_RANGE);

    const ComScope com;
    ComPointer<IShellLinkW> link;
    HRESULT result = ::CoCreateInstance(CLSID_ShellLink, nullptr, CLSCTX_INPROC_SERVER,
                                        IID_IShellLinkW, reinterpret_cast<void**>(link.Out()));
    if (FAILED(result)) return result;
    ComPointer<IPersistFile> file;
    result = link->QueryInterface(IID_IPersistFile, reinterpret_cast<void**>(file.Out()));
    if (FAILED(result)) return result;

    link->SetPath(win::Widen(targetPath).c_str());
    result = link->SetDescription(win::Widen(name).c_str());
    if (FAILED(result)) return result;

    std::string folder = *programs;
    folder += '\\';
    folder += subfolder;
    ::CreateDirectoryW(win::Widen(folder).c_str(), nullptr);
    return file->Save(win::Widen(*linkPath).c_str(), TRUE);
}

void DeleteShortcut(std::string_view name, std::string_view subfolder) {
    const std::optional<std::string> programs = ProgramsFolder();
    if (!programs) return;
    const std::optional<std::string> linkPath = JoinShortcutPath(*programs, subfolder, name);
    if (!linkPath) return;
    ::DeleteFileW(win::Widen(*linkPath).c_str());
}

std::string GetModulePath() {
    wchar_t buffer[MAX_PATH] = {};
    const DWORD length = ::GetModuleFileNameW(nullptr, buffer, MAX_PATH);
    // A full buffer means the path was cut: refuse it rather than name another file.
    if (length == 0 || length >= MAX_PATH) return {};
    return win::Narrow(std::wstring_view(buffer, length));
}

std::string GetModuleDirectory() {
    return ModuleDirectoryOf(GetModulePath());
}

}  // namespace pelorin
