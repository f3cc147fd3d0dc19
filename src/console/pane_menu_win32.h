#pragma once

#include "console/message_pane_win32.h"

#include <windows.h>

#include <string>

namespace pelorin {

// The message pane's context menu (IDR_PANE_MENU): copy, select all, save, clear. Opens at
// the screen point and carries out the chosen command.
void ShowPaneMenu(HWND owner, MessagePane& pane, POINT at);

// The chosen command of the menu (IDM_PANE_*).
void RunPaneCommand(HWND owner, MessagePane& pane, UINT command);

// Asks for a file with the standard save dialog and writes the whole pane to it as UTF-8 text.
// A failure to write is told in a message box; the pane keeps its rows either way.
void SavePane(HWND owner, const MessagePane& pane);

// Writes the text, after a UTF-8 byte order mark, in place of the file. It is written beside
// the file first and then put in its place, so a failed write leaves an earlier file whole.
// On failure, the system's reason (empty on success).
std::wstring WriteTextFile(const std::wstring& path, const std::string& utf8);

}  // namespace pelorin
