#pragma once

#include "dialogs/centred_dialog_win32.h"
#include "servers/server_entry.h"

#include <cstddef>
#include <string_view>
#include <vector>

namespace pelorin::dialogs {

// "伺服器": one server of the list, new or edited. The caller gives the whole list and the
// entry's place in it (the list's size for a new one), since a name must differ from the
// others'; after OK `entry` holds what was typed. Refusals name the field, as the settings
// dialog does, and put the focus back in it. Under the address a warning shows while the
// address points outside this machine and the local network.
class ServerEntryDialog : public CentredDialog {
public:
    ServerEntryDialog();

    std::vector<ServerEntry> list;
    std::size_t index = 0;
    ServerEntry entry;

protected:
    void ShowValues() override;
    bool OnCommand(int id, int notifyCode, HWND control) override;
    void OnOK() override;

private:
    void ShowAddressWarning();
    void Refuse(int box, std::string_view text);
};

}  // namespace pelorin::dialogs
