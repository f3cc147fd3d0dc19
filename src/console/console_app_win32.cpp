#include "console/console_app_win32.h"

#include "console/console_dialog_win32.h"
#include "console/server_pick.h"
#include "console/settings_key.h"
#include "console/settings_store_win32.h"
#include "console/single_instance_win32.h"
#include "core/console_settings.h"
#include "resources/resource_ids.h"
#include "win/com.h"
#include "win/dialog.h"
#include "win/module.h"
#include "win/sockets_scope.h"
#include "win/text.h"

#include <windows.h>
#include <commctrl.h>
#include <shellapi.h>

#include <string>
#include <vector>

namespace pelorin {
namespace {

constexpr UINT kTrayCallbackMessage = WM_USER + 111;  // 1135
constexpr char kTrayTooltip[] = "郵件主機遠端監控服務\n雙擊滑鼠左鍵開啟視窗";

// Message boxes before any window exists carry the program's name as their caption.
void ShowStartFailure(const char* text) {
    win::ShowMessageBox(nullptr, text, ProgramBaseName(win::ModulePath()), MB_OK);
}

// The program's arguments after its own name, in UTF-8.
std::vector<std::string> CommandLineArguments() {
    std::vector<std::string> arguments;
    int count = 0;
    LPWSTR* words = ::CommandLineToArgvW(::GetCommandLineW(), &count);
    if (!words) return arguments;
    for (int i = 1; i < count; ++i) arguments.push_back(win::Narrow(words[i]));
    ::LocalFree(words);
    return arguments;
}

}  // namespace

ConsoleApp::ConsoleApp() = default;
ConsoleApp::~ConsoleApp() = default;

int ConsoleApp::Run() {
    registryCompany = settings::kCompanyName;
    const SettingsStore store = SettingsStore::ForProgram(registryCompany);

    // A second start of the same program name hands over to the running console and ends.
    const StartRequest request = ParseStartArguments(CommandLineArguments());
    const SingleInstance instance(store.KeyPath());
    if (!instance.First()) {
        instance.BringRunningForward(request.serverName);
        return 0;
    }

    const win::SocketsScope sockets;
    if (!sockets.Started()) {
        ShowStartFailure("Windows sockets initialization failed.");
        return 1;
    }
    // The start-up shortcut is made by a shell object.
    const win::OleScope ole;
    if (!ole.Started()) {
        ShowStartFailure("Unable to initialize OLE.\nTerminating application!");
        return 1;
    }

    // The notification area shows the small picture of the application icon.
    const auto appIcon = static_cast<HICON>(
        ::LoadImageW(::GetModuleHandleW(nullptr), MAKEINTRESOURCEW(IDI_APP), IMAGE_ICON,
                     ::GetSystemMetrics(SM_CXSMICON), ::GetSystemMetrics(SM_CYSMICON), LR_SHARED));
    if (!tray.Create(kTrayCallbackMessage, kTrayTooltip, appIcon, IDR_TRAY_MENU)) return 0;

    INITCOMMONCONTROLSEX controls{sizeof(controls), ICC_WIN95_CLASSES | ICC_STANDARD_CLASSES};
    ::InitCommonControlsEx(&controls);

    {
        ConsoleDialog console(store);
        console.SetSingleInstance(&instance);
        if (request.serverName) console.RequestServer(*request.serverName);
        tray.SetMainWindow([&console] { return console.Handle(); });
        console.RunConsole();
        tray.SetMainWindow(nullptr);
    }
    store.WriteNumber(settings::kVersion, settings::kVersionWrittenAtExit);
    tray.Destroy();
    return 0;
}

}  // namespace pelorin
