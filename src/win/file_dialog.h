#pragma once

#include <windows.h>

#include <string>

namespace pelorin::win {

// What the common Open or Save As dialog is asked for. The filter is a resource text with "|"
// between its parts ("CSV (*.csv)|*.csv|All files|*.*").
struct FileQuestion {
    bool saving = true;
    UINT filterTextId = 0;
    UINT titleTextId = 0;
    const wchar_t* defaultExtension = nullptr;
    std::wstring suggestedName;
    std::wstring initialFolder;  // empty: the dialog's own choice
};

struct FileAnswer {
    std::wstring path;  // empty when the user cancelled
    DWORD filterIndex = 1;  // the file type chosen, from 1
};

FileAnswer AskFilePath(HWND owner, const FileQuestion& question);

}  // namespace pelorin::win
