#pragma once

#include "core/console_settings.h"
#include "dialogs/centred_dialog_win32.h"

namespace pelorin::dialogs {

// "設定": the console's stored settings. The caller sets the value before running it and
// reads it back after OK; an interval that is not an integer keeps the dialog open and
// leaves the value as it was.
class SettingsDialog : public CentredDialog {
public:
    SettingsDialog();

    ConsoleSettings settings;

protected:
    void ShowValues() override;
    void OnOK() override;

private:
    void RefuseInterval();
};

}  // namespace pelorin::dialogs
