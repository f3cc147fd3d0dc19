#pragma once

#include "controls/icon_button_win32.h"
#include "controls/resizable_dialog_win32.h"
#include "servers/server_entry.h"
#include "win/control.h"

#include <array>
#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace pelorin::dialogs {

// The list view of the server list: Delete removes the selected server, Alt+Up and Alt+Down
// move it, as the buttons do.
class ServerListView : public win::Control {
protected:
    bool HandleMessage(UINT message, WPARAM wParam, LPARAM lParam, LRESULT& result) override;
};

// "伺服器清單": the servers the console watches, to add, edit, remove, reorder, export to a
// file and import from one. The caller fills `servers` (never empty) and reads it back after
// OK; Cancel leaves it as it was given.
class ServerListDialog : public controls::ResizableDialog {
public:
    ServerListDialog();

    std::vector<ServerEntry> servers;

    // The file 匯出 writes or 匯入 reads, empty when the user cancels: the standard file
    // dialogs, unless a test puts its own here.
    enum class FileUse { kExport, kImport };
    std::function<std::wstring(HWND owner, FileUse use)> choosePath;

    // The selected row, if any.
    std::optional<std::size_t> Selected() const;

protected:
    bool OnInitDialog() override;
    bool OnCommand(int id, int notifyCode, HWND control) override;
    bool HandleMessage(UINT message, WPARAM wParam, LPARAM lParam, LRESULT& result) override;
    const controls::LayoutEntry* GetLayoutTable() const override;
    // The columns keep their share of the list at the new scale.
    void OnDpiChanged(int oldDpi, int newDpi) override;

private:
    void AddColumns();
    void ShowList(std::optional<std::size_t> select);
    void UpdateButtons();
    void Add();
    void Edit();
    void Remove();
    void Move(int step);
    void Export();
    void Import();
    // Runs the entry dialog on `entry` at `index`; true on OK.
    bool EditEntry(ServerEntry& entry, std::size_t index);

    ServerListView listView;
    std::array<controls::IconButton, 9> buttons;
    // The scale the dialog units were measured at when the window opened.
    int openedAtDpi = controls::kBaseDpi;
};

// The standard save or open dialog for a server list file.
std::wstring ChooseServerListFile(HWND owner, ServerListDialog::FileUse use);

}  // namespace pelorin::dialogs
