/*
 * Makes and removes Start menu shortcuts and finds the running program's folder. Both shortcut
 * calls resolve the Programs folder through SHGetFolderPathW, loaded at run time, and build the
 * link path with JoinShortcutPath. Each gives up before any COM work when either step fails.
 * CreateShortcut then fills a shell link object for the one call and saves it through its
 * IPersistFile interface.
 */
#include "desktop/startup_shortcut_win32.h"

#include "desktop/desktop_paths.h"
#include "win/com.h"
#include "win/library_function.h"
#include "win/module.h"
#include "win/text.h"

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
    // CSIDL_PROGRAMS names the current user's Programs folder of the Start menu.
    if (FAILED(folderPath(nullptr, CSIDL_PROGRAMS, nullptr, 0, buffer))) return std::nullopt;
    return win::Narrow(buffer);
}

}  // namespace

FolderPathFunction FindFolderPathFunction() {
    // While loading fails it is tried again on each call; once loaded, the handle is reused.
    if (!folderLibrary) folderLibrary = ::LoadLibraryW(L"SHFolder.dll");
    return win::LibraryFunction<FolderPathFunction>(folderLibrary, "SHGetFolderPathW");
}

HRESULT CreateShortcut(std::string_view targetPath, std::string_view name,
                       std::string_view subfolder) {
    const std::optional<std::string> programs = ProgramsFolder();
    if (!programs) return E_FAIL;
    const std::optional<std::string> linkPath = JoinShortcutPath(*programs, subfolder, name);
    if (!linkPath) return HRESULT_FROM_WIN32(ERROR_FILENAME_EXCED_RANGE);

    // Declared before the interface pointers, so it outlives them, since locals are destroyed in
    // reverse order.
    const win::ComScope com;
    win::ComPointer<IShellLinkW> link;
    HRESULT result = ::CoCreateInstance(CLSID_ShellLink, nullptr, CLSCTX_INPROC_SERVER,
                                        IID_IShellLinkW, reinterpret_cast<void**>(link.Out()));
    if (FAILED(result)) return result;
    win::ComPointer<IPersistFile> file;
    result = link->QueryInterface(IID_IPersistFile, reinterpret_cast<void**>(file.Out()));
    if (FAILED(result)) return result;

    link->SetPath(win::Widen(targetPath).c_str());
    result = link->SetDescription(win::Widen(name).c_str());
    if (FAILED(result)) return result;

    std::string folder = *programs;
    folder += '\\';
    folder += subfolder;
    ::CreateDirectoryW(win::Widen(folder).c_str(), nullptr);
    // The subfolder is created first without checking the result, so one that already exists does
    // not stop the save.
    return file->Save(win::Widen(*linkPath).c_str(), TRUE);
}

void DeleteShortcut(std::string_view name, std::string_view subfolder) {
    const std::optional<std::string> programs = ProgramsFolder();
    if (!programs) return;
    const std::optional<std::string> linkPath = JoinShortcutPath(*programs, subfolder, name);
    if (!linkPath) return;
    ::DeleteFileW(win::Widen(*linkPath).c_str());
}

std::string GetModuleDirectory() {
    return ModuleDirectoryOf(win::ModulePath());
}

}  // namespace pelorin
