/*
 * Runs the message pane's context menu and its save command. ShowPaneMenu greys out what the
 * pane's state makes pointless, tracks the popup and hands the chosen command to RunPaneCommand.
 * Saving asks for a path, starting in the user's documents folder, and builds a heading from the
 * server name and the local time. The heading and the pane's entries are then written through
 * WriteTextFile, which fills a side file and moves it over the target.
 */
#include "console/pane_menu_win32.h"

#include "console/pane_text.h"
#include "resources/resource_ids.h"
#include "win/file_dialog.h"
#include "win/handles.h"
#include "win/module.h"
#include "win/system_error.h"
#include "win/text.h"

#include <commdlg.h>
#include <shlobj.h>

#include <string>
#include <utility>
#include <vector>

namespace pelorin {
namespace {

std::wstring SystemReason(DWORD error) {
    return win::SystemErrorText(error);
}

CalendarTime LocalNow() {
    SYSTEMTIME now{};
    ::GetLocalTime(&now);
    return {now.wYear, now.wMonth, now.wDay, now.wHour, now.wMinute, now.wSecond};
}

// The chosen path, or empty when the dialog was cancelled.
std::wstring AskSavePath(HWND owner) {
    win::FileQuestion question;
    question.filterTextId = IDS_PANE_SAVE_FILTER;
    question.titleTextId = IDS_PANE_SAVE_TITLE;
    question.defaultExtension = L"txt";
    question.suggestedName = win::Widen(SuggestedPaneFileName(LocalNow()));
    // The user's documents, not the program's folder, which he may not be allowed to write.
    wchar_t documents[MAX_PATH] = {};
    if (SUCCEEDED(::SHGetFolderPathW(nullptr, CSIDL_PERSONAL, nullptr, SHGFP_TYPE_CURRENT,
                                     documents))) {
        question.initialFolder = documents;
    }
    return win::AskFilePath(owner, question).path;
}

// The first line of a saved pane: which server, and when it was saved.
std::string SaveHeading(const MessagePane& pane) {
    std::wstring heading = win::LoadResourceText(IDS_PANE_SAVE_HEADING);
    const std::string server = pane.ServerName();
    const std::wstring serverText =
        server.empty() ? win::LoadResourceText(IDS_PANE_NO_SERVER) : win::Widen(server);
    const std::wstring when = win::Widen(FormatCalendarTime(LocalNow()));
    // Only the first %1 and the first %2 are replaced; a heading text without a mark simply leaves
    // that value out.
    for (const auto& [mark, value] : {std::pair<std::wstring, std::wstring>{L"%1", serverText},
                                      std::pair<std::wstring, std::wstring>{L"%2", when}}) {
        const std::size_t at = heading.find(mark);
        if (at != std::wstring::npos) heading.replace(at, mark.size(), value);
    }
    return win::Narrow(heading);
}

}  // namespace

void ShowPaneMenu(HWND owner, MessagePane& pane, POINT at) {
    const win::Menu menu(::LoadMenuW(::GetModuleHandleW(nullptr), MAKEINTRESOURCEW(IDR_PANE_MENU)));
    // No menu is shown when the menu resource or its first submenu cannot be had.
    if (!menu) return;
    const HMENU popup = ::GetSubMenu(menu.Get(), 0);
    if (!popup) return;
    // Select all, save and clear are greyed only when the model has no entries at all, while copy
    // depends on the selection text instead.
    const bool empty = pane.Model().Entries().empty();
    // Separators alone are nothing to copy.
    ::EnableMenuItem(popup, IDM_PANE_COPY, pane.SelectionText().empty() ? MF_GRAYED : MF_ENABLED);
    for (const UINT command : {IDM_PANE_SELECT_ALL, IDM_PANE_SAVE, IDM_PANE_CLEAR})
        ::EnableMenuItem(popup, command, empty ? MF_GRAYED : MF_ENABLED);
    ::EnableMenuItem(popup, IDM_PANE_UNDO_CLEAR,
                     pane.Model().CanUndoClear() ? MF_ENABLED : MF_GRAYED);
    // The menu needs the owner in front, or it would not close when the user clicks elsewhere.
    ::SetForegroundWindow(owner);
    // TPM_RETURNCMD makes TrackPopupMenu return the chosen id, or 0 when the menu is dismissed,
    // instead of posting WM_COMMAND. The WM_NULL posted afterwards gives the owner a message to
    // handle once the menu closes, the usual companion of the SetForegroundWindow call above.
    const auto command = static_cast<UINT>(::TrackPopupMenu(
        popup, TPM_RETURNCMD | TPM_RIGHTBUTTON | TPM_LEFTALIGN | TPM_TOPALIGN, at.x, at.y, 0,
        owner, nullptr));
    ::PostMessageW(owner, WM_NULL, 0, 0);
    if (command != 0) RunPaneCommand(owner, pane, command);
}

void RunPaneCommand(HWND owner, MessagePane& pane, UINT command) {
    switch (command) {
        case IDM_PANE_COPY:
            pane.CopySelection();
            break;
        case IDM_PANE_SELECT_ALL:
            pane.SelectAll();
            break;
        case IDM_PANE_SAVE:
            SavePane(owner, pane);
            break;
        case IDM_PANE_CLEAR:
            pane.Clear();
            break;
        case IDM_PANE_UNDO_CLEAR:
            pane.UndoClear();
            break;
        // Ids that are not pane commands are ignored.
        default:
            break;
    }
}

void SavePane(HWND owner, const MessagePane& pane) {
    const std::wstring path = AskSavePath(owner);
    // An empty path means the dialog was cancelled: nothing is written and no box is shown.
    if (path.empty()) return;
    // The text is taken after the dialog: what the pane holds when the user says where.
    const std::wstring reason = WriteTextFile(path, SavedPaneText(SaveHeading(pane), pane.Model().Entries()));
    // An empty reason means the file was written and moved into place.
    if (reason.empty()) return;
    const std::wstring text = win::LoadResourceText(IDS_PANE_SAVE_FAILED) + L"\n" + path + L"\n" + reason;
    ::MessageBoxW(owner, text.c_str(), win::LoadResourceText(IDS_PANE_SAVE_TITLE).c_str(),
                  MB_OK | MB_ICONEXCLAMATION);
}

std::wstring WriteTextFile(const std::wstring& path, const std::string& utf8) {
    // The side file takes the target's name with .partial added, for example log.txt.partial, in
    // the same folder as the target.
    const std::wstring partial = path + L".partial";
    // CREATE_ALWAYS overwrites a side file left behind by an earlier failed write.
    const HANDLE file = ::CreateFileW(partial.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                                      FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) return SystemReason(::GetLastError());
    const std::string content = kUtf8ByteOrderMark + utf8;
    DWORD written = 0;
    // A short write counts as a failure, and the error is read before CloseHandle can change it.
    bool ok = ::WriteFile(file, content.data(), static_cast<DWORD>(content.size()), &written,
                          nullptr) &&
              written == content.size();
    DWORD error = ok ? 0 : ::GetLastError();
    // A failed close is reported only when the write itself succeeded, so the first error is the
    // one returned.
    if (!::CloseHandle(file) && ok) {
        ok = false;
        error = ::GetLastError();
    }
    // The earlier file is replaced only after the side file is complete and closed.
    if (ok && !::MoveFileExW(partial.c_str(), path.c_str(), MOVEFILE_REPLACE_EXISTING)) {
        ok = false;
        error = ::GetLastError();
    }
    if (ok) return {};
    ::DeleteFileW(partial.c_str());
    return SystemReason(error);
}

}  // namespace pelorin
