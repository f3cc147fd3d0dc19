#pragma once

#include "dialogs/centred_dialog.h"

#include <cstdint>
#include <string>

namespace pelorin::dialogs {

// "設定": the console's stored settings. The caller sets all four values before running it
// and reads all four after OK; an interval that is not an integer keeps the dialog open and
// leaves every value as it was.
class SettingsDialog : public CentredDialog {
public:
    SettingsDialog();

    int startInTray = 0;
    int launchOnStartup = 0;
    std::int32_t interval = 0;  // seconds between auto-monitor probes
    std::string hostAddress;

protected:
    void ShowValues() override;
    void OnOK() override;

private:
    void RefuseInterval();
};

}  // namespace pelorin::dialogs
