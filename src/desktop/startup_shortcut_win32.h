#pragma once

#include <windows.h>
#include <shlobj.h>

#include <string>
#include <string_view>

namespace pelorin {

// SHGetFolderPathW from "SHFolder.dll". The library is loaded on the first call that
// succeeds and kept for the rest of the process; nullptr when it or its export is missing.
using FolderPathFunction = HRESULT(WINAPI*)(HWND, int, HANDLE, DWORD, LPWSTR);
FolderPathFunction FindFolderPathFunction();

// Writes <Programs>\<subfolder>\<name>.lnk pointing at targetPath with the description
// `name`, creating the subfolder when it is missing and overwriting an existing link.
// Texts are UTF-8. A path that would not fit in MAX_PATH is refused, never cut.
HRESULT CreateShortcut(std::string_view targetPath, std::string_view name,
                       std::string_view subfolder);

// Deletes <Programs>\<subfolder>\<name>.lnk; a missing file is no error.
void DeleteShortcut(std::string_view name, std::string_view subfolder);

// Drive and folder of the running program, ending with a backslash ("C:\Tools\"); empty
// when the program's path does not fit in MAX_PATH.
std::string GetModuleDirectory();

}  // namespace pelorin
