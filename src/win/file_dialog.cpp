/*
 * Shows the common Open or Save As dialog for a FileQuestion. It returns the chosen path and
 * filter index, or an empty path when nothing was chosen.
 */
#include "win/file_dialog.h"

#include <commdlg.h>

#include <vector>

#include "win/module.h"

namespace pelorin::win {

FileAnswer AskFilePath(HWND owner, const FileQuestion& question) {
    std::wstring filter = LoadResourceText(question.filterTextId);
    // The dialog wants filter parts separated by nulls and ended by two: "A|*.a" becomes A, *.a,
    // then the pushed null and the string's own terminator.
    for (wchar_t& c : filter) {
        if (c == L'|') c = L'\0';
    }
    filter.push_back(L'\0');
    const std::wstring title = LoadResourceText(question.titleTextId);
    // The buffer is pre-zeroed, so a suggested name cut to size minus one still ends in a null.
    std::vector<wchar_t> path(MAX_PATH * 4, L'\0');
    question.suggestedName.copy(path.data(), path.size() - 1);

    OPENFILENAMEW dialog{};
    dialog.lStructSize = sizeof(dialog);
    dialog.hwndOwner = owner;
    dialog.lpstrFilter = filter.c_str();
    dialog.nFilterIndex = 1;
    dialog.lpstrFile = path.data();
    dialog.nMaxFile = static_cast<DWORD>(path.size());
    dialog.lpstrTitle = title.c_str();
    dialog.lpstrInitialDir =
        question.initialFolder.empty() ? nullptr : question.initialFolder.c_str();
    dialog.lpstrDefExt = question.defaultExtension;
    // Saving asks before overwriting and opening requires an existing file; OFN_NOCHANGEDIR keeps
    // the process's current directory unchanged.
    dialog.Flags = OFN_EXPLORER | OFN_PATHMUSTEXIST | OFN_HIDEREADONLY | OFN_NOCHANGEDIR |
                   (question.saving ? OFN_OVERWRITEPROMPT : OFN_FILEMUSTEXIST);
    const BOOL chosen =
        question.saving ? ::GetSaveFileNameW(&dialog) : ::GetOpenFileNameW(&dialog);
    FileAnswer answer;
    // On cancel or failure, path stays empty and filterIndex keeps its default of 1.
    if (chosen) {
        answer.path = path.data();
        answer.filterIndex = dialog.nFilterIndex;
    }
    return answer;
}

}  // namespace pelorin::win
