#pragma once

#include "accounts/password_policy.h"
#include "console/auto_monitor_win32.h"
#include "console/command_runner_win32.h"
#include "console/console_window_win32.h"
#include "console/help_viewer_win32.h"
#include "console/settings_store_win32.h"
#include "core/console_settings.h"
#include "protocol/session_sink.h"
#include "servers/server_entry.h"

#include <windows.h>

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace pelorin {

// The console: its window (ConsoleWindow) with the parts that act on it. The command runner
// carries out the buttons' administration commands, the auto-monitor probes the server on
// its timer; the console holds the settings they read, runs the settings dialog, hands help
// to the shell and ends the program. Sessions report to it as their SessionSink.
class ConsoleDialog : public ConsoleWindow, public SessionSink {
public:
    explicit ConsoleDialog(const SettingsStore& store);
    ~ConsoleDialog() override;

    // SessionSink: routed into the pane; an "ERR-" line shows the window.
    void Report(const std::string& text) override;
    void OnConnected() override;
    void OnDisconnected() override;

    // The settings in force: read at initialisation, changed by the settings dialog.
    const ConsoleSettings& Settings() const { return settings; }
    // Puts other settings in force without storing them.
    void UseSettings(const ConsoleSettings& changed) { settings = changed; }

    CommandRunner& Commands() { return commands; }
    AutoMonitor& Monitor() { return monitor; }
    // F1 opens help through this viewer from now on; it must outlive the console.
    void UseHelpViewer(const HelpViewer& viewer) { helpViewer = &viewer; }

    // The server list the window shows and picks from (server_pick_command_win32.cpp): read
    // at initialisation, changed by the server list dialog. The first server's address and
    // interval are the settings'. The pick stays on its server when it is still listed.
    void UseServers(std::vector<ServerEntry> list);
    const std::vector<ServerEntry>& Servers() const { return servers; }
    // The server the commands act on, by its place in the list; false when there is none.
    bool PickServer(std::size_t index);
    std::size_t PickedServer() const { return picked; }
    // "/server NAME": picks the server of that name once the window is up, or says in a
    // message box that there is none and changes nothing. Before the window exists, the
    // request waits for its initialisation.
    void RequestServer(std::string name);

protected:
    bool OnInitDialog() override;
    bool OnCommand(int id, int notifyCode, HWND control) override;
    bool HandleMessage(UINT message, WPARAM wParam, LPARAM lParam, LRESULT& result) override;

    // The close box ends the modal run, and so the program.
    void OnClose();
    // The tray menu's "結束".
    void OnAppExit();
    // F1: the help file beside the program, at the page of the dialog that F1 was pressed in
    // (`window`, which may be one of its controls); at its start for the console window.
    void OnHelpRequest(HWND window);
    // Button 1005: the settings dialog (settings_command_win32.cpp).
    void OnSettings();
    // The system menu's and the tray menu's "伺服器清單": the server list dialog
    // (server_list_command_win32.cpp).
    void OnServerList();
    // The system menu's "帳號清單": the account list window, listing through the command
    // runner (account_list_command_win32.cpp).
    void OnAccountList();
    // The system menu's "密碼原則": the policy dialog; OK stores the policy and puts it in
    // force for the account dialogs (password_policy_command_win32.cpp).
    void OnPasswordPolicy();

    // The system menu's "匯入帳號": accounts added or given new passwords from a file, through
    // the command runner (account_import_command_win32.cpp).
    void OnAccountImport();
    // The password policy the import checks rows against.
    PasswordPolicy ImportPasswordPolicy() const;

private:
    void EndProgram();
    // A second start's request for a server (WM_COPYDATA), and the request acted on in the
    // window's own time; false for other messages.
    bool OnServerRequestMessage(UINT message, LPARAM lParam, LRESULT& result);

    const SettingsStore& store;
    ConsoleSettings settings;
    CommandRunner commands;
    AutoMonitor monitor;
    HelpViewer shellHelpViewer;
    const HelpViewer* helpViewer = &shellHelpViewer;
    std::vector<ServerEntry> servers;
    std::size_t picked = 0;
    std::optional<std::string> requestedServer;
};

}  // namespace pelorin
