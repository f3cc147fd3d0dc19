/*
 * Shows the console settings in the settings dialog and writes them back only when the typed
 * interval parses. ShowValues fills the two check boxes, the interval box and the address box from
 * `settings`. OnOK parses the interval before reading anything else, so a refusal leaves
 * `settings` as it was and keeps the dialog open with the interval box ready for retyping.
 */
#include "dialogs/settings_dialog_win32.h"

#include "dialogs/dialog_texts.h"
#include "dialogs/flag_rule.h"
#include "dialogs/interval_rule.h"
#include "resource_ids.h"

#include <optional>

namespace pelorin::dialogs {
namespace {

// The stored flag is normalised in place before it is shown, so `settings` holds the normalised
// value even if the dialog is later cancelled.
void ShowFlag(HWND dialog, int box, std::int32_t& flag) {
    flag = NormaliseFlag(flag);
    ::CheckDlgButton(dialog, box, FlagShowsChecked(flag) ? BST_CHECKED : BST_UNCHECKED);
}

// Only a checked box gives 1; an unchecked or indeterminate box gives 0.
int ReadFlag(HWND dialog, int box) {
    return ::IsDlgButtonChecked(dialog, box) == BST_CHECKED ? 1 : 0;
}

}  // namespace

SettingsDialog::SettingsDialog() : CentredDialog(IDD_SETTINGS) {}

void SettingsDialog::ShowValues() {
    ShowFlag(Handle(), IDC_SETTINGS_LAUNCH_ON_STARTUP, settings.launchOnStartup);
    ShowFlag(Handle(), IDC_SETTINGS_START_IN_TRAY, settings.startInTray);
    SetItemText(IDC_SETTINGS_INTERVAL, FormatInterval(settings.monitorInterval));
    SetItemText(IDC_SETTINGS_SERVER_ADDRESS, settings.serverAddress);
}

void SettingsDialog::OnOK() {
    const std::optional<std::int32_t> typedInterval =
        ParseInterval(ItemText(IDC_SETTINGS_INTERVAL));
    // Returning before any assignment keeps all four values unchanged, and skipping EndDialog
    // keeps the dialog open.
    if (!typedInterval) {
        RefuseInterval();
        return;
    }
    // The flags and the address are read only after the interval has been accepted.
    settings.launchOnStartup = ReadFlag(Handle(), IDC_SETTINGS_LAUNCH_ON_STARTUP);
    settings.startInTray = ReadFlag(Handle(), IDC_SETTINGS_START_IN_TRAY);
    settings.monitorInterval = *typedInterval;
    settings.serverAddress = ItemText(IDC_SETTINGS_SERVER_ADDRESS);
    EndDialog(IDOK);
}

void SettingsDialog::RefuseInterval() {
    // The dialog owns the message box, so the box blocks the dialog until it is dismissed.
    win::ShowMessageBox(Handle(), kIntervalNotIntegerText, kApplicationTitle,
                        MB_ICONEXCLAMATION | MB_OK);
    // Back to the box with its text selected, so that typing replaces it.
    const HWND box = Item(IDC_SETTINGS_INTERVAL);
    ::SendMessageW(Handle(), WM_NEXTDLGCTL, reinterpret_cast<WPARAM>(box), TRUE);
    ::SendMessageW(box, EM_SETSEL, 0, -1);
}

}  // namespace pelorin::dialogs
