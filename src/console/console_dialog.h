#pragma once

#include "console/message_pane.h"
#include "console/settings_store.h"
#include "controls/icon_button.h"
#include "controls/link_button.h"
#include "controls/resizable_dialog.h"
#include "controls/round_group_box.h"
#include "protocol/session_sink.h"
#include "win/handles.h"

#include <windows.h>

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

namespace pelorin {

class AdminSession;

// The console window (template 102): the message pane, the command buttons in their rounded
// frames and the auto-monitor's status line. It lives as long as the program; hiding it
// leaves only the tray icon. Sessions report to it as their SessionSink.
//
// The auto-monitor's tick (OnTimer) and the administration commands are members kept in
// files of their own; they are reached through RouteTimer and RouteCommand.
class ConsoleDialog : public controls::ResizableDialog, public SessionSink {
public:
    static constexpr UINT_PTR kMonitorTimerId = 1;
    static constexpr UINT kMonitorPeriodMs = 1000;

    explicit ConsoleDialog(const SettingsStore& store);
    ~ConsoleDialog() override;

    // SessionSink: routed into the pane; an "ERR-" line shows the window.
    void Report(const std::string& text) override;
    void OnConnected() override;
    void OnDisconnected() override;

    // Pane writers (texts are UTF-8 format texts without arguments: "%%" is one "%").
    void AddLine(std::string_view text, int red, int green, int blue);
    void AddPlain(std::string_view text);
    void AddReply(std::string_view text);
    void AddAltReply(std::string_view text);
    void AddError(std::string_view text);
    void AddWarning(std::string_view text);
    void AddSeparator();

    // Runs the window modally until it closes (the program's run).
    INT_PTR RunConsole();

    const MessagePane& Pane() const { return pane; }
    const SettingsStore& Store() const { return store; }

    std::string serverAddress;              // "SMTP": host name or dotted address
    std::int32_t monitorInterval = 0;       // "Interval": seconds between probes, 0 = off
    std::int32_t startInTray = 0;           // "StartInTray": start hidden in the tray
    std::int32_t launchOnStartup = 0;       // "LaunchOnStartup": a start-up shortcut is wanted
    std::int32_t countdown = 0;             // seconds left until the next probe
    std::shared_ptr<AdminSession> session;  // the last command's or probe's session
    std::string enteredPassword;            // administrator password last typed

protected:
    bool OnInitDialog() override;
    bool OnCommand(int id, int notifyCode, HWND control) override;
    // Enter and Esc neither close the window nor run a command.
    void OnOK() override {}
    void OnCancel() override {}
    bool HandleMessage(UINT message, WPARAM wParam, LPARAM lParam, LRESULT& result) override;
    const controls::LayoutEntry* GetLayoutTable() const override;

    // The system menu: "關於(A)..." opens the About box, minimise hides into the tray.
    bool OnSysCommand(UINT command);
    // The close box ends the modal run, and so the program.
    void OnClose();
    // The tray menu's "結束".
    void OnAppExit();
    // F1: the help file beside the program, through the shell.
    void OnHelpRequest();
    // Button 1005: the settings dialog (settings_command.cpp).
    void OnSettings();

    // Timer ticks land in RouteTimer: true when the tick then gets the platform's default
    // processing. Button clicks land in RouteCommand: true when handled.
    bool RouteTimer(UINT_PTR timerId);
    bool RouteCommand(int id, int notifyCode);

    // Starts timer 1 (restarting its period) unless the interval is 0.
    void StartMonitorTimer();
    void StopMonitorTimer();

    // The auto-monitor (auto_monitor.cpp). OnTimer returns false when the tick must not get
    // the platform's default processing (no server set).
    bool OnTimer(UINT_PTR timerId);
    void RunProbe();
    void OnStatusLineClicked();

    // The administration commands (admin_commands.cpp).
    bool RouteAdminCommand(int id);
    bool EnsureAdminPassword();
    void OnLogin();
    void OnChangeAdminPassword();
    void OnSendLog();
    void OnAddAccount();
    void OnEditAccount();
    void OnDeleteAccount();
    void OnBrowseAccounts();
    void OnRestartServer();
    // A session's Run is in progress: no command or probe may replace it now.
    bool SessionBusy() const;

    // The server's administration port: always 25; tests point it at their own server.
    unsigned adminPort = 25;

private:
    static const char kSessionBusyText[];

    bool GuardCommand(void (ConsoleDialog::*handler)());
    bool StartCommand(const std::string& password, const std::string& keyword,
                      const std::string& firstArg = {}, const std::string& secondArg = {});
    void MarkLoggedIn();
    void EndProgram();

    void AddAboutItem();
    void SetWindowIcons();
    void AttachControls();
    void ReadSettings();
    void HideIntoTray();
    HBRUSH OnCtlColor(UINT message, HDC dc);
    void OnShowWindow(bool shown);

    const SettingsStore& store;
    win::Brush backgroundBrush;
    win::Icon bigIcon;
    win::Icon smallIcon;
    MessagePane pane;
    controls::LinkButton statusLine;
    std::array<controls::IconButton, 9> buttons;
    std::array<controls::RoundGroupBox, 5> frames;
    bool runningModally = false;
    // The modal run shows the window the first time its queue is empty, after the posted
    // minimise of a start in the tray was handled: that show is undone once.
    bool hideAtFirstShow = false;
};

}  // namespace pelorin
