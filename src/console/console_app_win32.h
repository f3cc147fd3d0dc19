#pragma once

#include "desktop/system_tray_win32.h"

#include <string>

namespace pelorin {

// The program: prepares the platform, puts the tray icon up, runs the console window until
// it closes, then records that it ran and takes the icon down again.
class ConsoleApp {
public:
    ConsoleApp();
    ~ConsoleApp();
    ConsoleApp(const ConsoleApp&) = delete;
    ConsoleApp& operator=(const ConsoleApp&) = delete;

    // The whole run; returns the process exit code.
    int Run();

private:
    // Software\<registryCompany>\<program>\Settings holds the settings.
    std::string registryCompany;
    CSystemTray tray;
};

}  // namespace pelorin
