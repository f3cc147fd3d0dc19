/*
 * Edits one ServerEntry against the whole list. ShowValues fills the boxes from `entry`, and any
 * change in the address box reruns the exposure check. On OK the dialog parses the port and
 * interval, builds a candidate list with the typed entry at `index`, and runs the list rules on
 * it. Only when no issue belongs to this entry does `entry` take the typed values; every refusal
 * goes through Refuse.
 */
#include "dialogs/server_entry_dialog_win32.h"

#include "dialogs/dialog_texts.h"
#include "dialogs/interval_rule.h"
#include "dialogs/server_texts_win32.h"
#include "resource_ids.h"
#include "servers/address_scope.h"
#include "servers/server_list_rules.h"

#include <optional>

namespace pelorin::dialogs {
namespace {

// The box that holds what a rule of the list refused.
int BoxOf(ServerProblem problem) {
    switch (problem) {
        case ServerProblem::kEmptyAddress:
        case ServerProblem::kAddressTooLong:
        case ServerProblem::kAddressHasBlank:
            return IDC_SERVER_ADDRESS;
        case ServerProblem::kBadPort:
            return IDC_SERVER_PORT;
        // Any other problem, a duplicate name included, is put on the name box.
        default:
            return IDC_SERVER_NAME;
    }
}

}  // namespace

ServerEntryDialog::ServerEntryDialog() : CentredDialog(IDD_SERVER_ENTRY) {}

void ServerEntryDialog::ShowValues() {
    SetItemText(IDC_SERVER_NAME, entry.name);
    SetItemText(IDC_SERVER_ADDRESS, entry.address);
    SetItemText(IDC_SERVER_PORT, std::to_string(entry.port));
    SetItemText(IDC_SERVER_INTERVAL, FormatInterval(entry.interval));
    ::CheckDlgButton(Handle(), IDC_SERVER_MONITORING,
                     entry.monitoring ? BST_CHECKED : BST_UNCHECKED);
    ShowAddressWarning();
}

bool ServerEntryDialog::OnCommand(int id, int notifyCode, HWND control) {
    if (id == IDC_SERVER_ADDRESS && notifyCode == EN_CHANGE) {
        ShowAddressWarning();
        return true;
    }
    return CentredDialog::OnCommand(id, notifyCode, control);
}

void ServerEntryDialog::ShowAddressWarning() {
    const std::string address = ItemText(IDC_SERVER_ADDRESS);
    // An empty address hides the warning; only an address whose scope is kOther shows it.
    const bool exposed = !address.empty() && ScopeOfAddress(address) == AddressScope::kOther;
    ::ShowWindow(Item(IDC_SERVER_ADDRESS_WARNING), exposed ? SW_SHOWNA : SW_HIDE);
}

void ServerEntryDialog::OnOK() {
    // A port is a whole number typed as the interval is.
    const std::optional<std::int32_t> port = ParseInterval(ItemText(IDC_SERVER_PORT));
    // The port is checked before the interval, so when both boxes are bad only the port is
    // reported.
    if (!port) return Refuse(IDC_SERVER_PORT, ResourceText(IDS_SERVER_PORT_NOT_INTEGER));
    const std::optional<std::int32_t> interval = ParseInterval(ItemText(IDC_SERVER_INTERVAL));
    if (!interval)
        return Refuse(IDC_SERVER_INTERVAL, ResourceText(IDS_SERVER_INTERVAL_NOT_INTEGER));

    // Copying `entry` first keeps fields the dialog has no box for, such as its id.
    ServerEntry typed = entry;
    typed.name = ItemText(IDC_SERVER_NAME);
    typed.address = ItemText(IDC_SERVER_ADDRESS);
    typed.port = *port;
    typed.interval = *interval;
    typed.monitoring = ::IsDlgButtonChecked(Handle(), IDC_SERVER_MONITORING) == BST_CHECKED;

    std::vector<ServerEntry> candidate = list;
    // An index at or past the end, as for a new server whose index is the list's size, appends the
    // entry. Otherwise the typed entry replaces the one being edited.
    const std::size_t at = index < candidate.size() ? index : candidate.size();
    if (at < candidate.size()) {
        candidate[at] = typed;
    } else {
        candidate.push_back(typed);
    }
    // Only this entry's own faults: a later entry of the same name is refused as its own.
    for (const ServerIssue& issue : CheckServerList(candidate)) {
        // Example: when entry 1 is given the name of entry 3, the issue at index 3 has `other` 1
        // and is reported here.
        const bool duplicateOfThis =
            issue.problem == ServerProblem::kDuplicateName && issue.other == at;
        if (issue.index != at && !duplicateOfThis) continue;
        return Refuse(BoxOf(issue.problem), ServerProblemText(issue.problem));
    }
    entry = typed;
    EndDialog(IDOK);
}

void ServerEntryDialog::Refuse(int box, std::string_view text) {
    win::ShowMessageBox(Handle(), text, kApplicationTitle, MB_ICONEXCLAMATION | MB_OK);
    // Back to the box with its text selected, so that typing replaces it.
    const HWND boxWindow = Item(box);
    ::SendMessageW(Handle(), WM_NEXTDLGCTL, reinterpret_cast<WPARAM>(boxWindow), TRUE);
    ::SendMessageW(boxWindow, EM_SETSEL, 0, -1);
}

}  // namespace pelorin::dialogs
