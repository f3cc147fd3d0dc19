#pragma once

#include "accounts/password_masking_sink.h"
#include "accounts/password_policy.h"
#include "accounts/row_outcome.h"
#include "console/console_window_win32.h"
#include "console/listing_pane_sink.h"
#include "core/console_settings.h"
#include "protocol/remembered_password.h"
#include "protocol/session_record.h"
#include "protocol/session_sink.h"

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace pelorin {

class AdminSession;
struct CommandEntry;

// Written to the pane when a session cannot be created or run at all.
inline constexpr char kSessionFailedText[] = "連線異常";

// Runs the administration commands of the console's buttons and the auto-monitor's probe: one
// session at a time, kept until the next replaces it. A command makes sure an admin password
// is known (the password prompt), collects its arguments in its dialog and runs its keyword;
// which button does what is one table (command_runner_win32.cpp). The commands go to the
// server picked in the window, the probe to the list's first; the admin passwords it
// remembers are kept for the address and port each was typed for.
class CommandRunner : private SessionObserver {
public:
    // Makes the session of each command and probe, reporting to the sink it is given.
    using SessionFactory = std::function<std::shared_ptr<AdminSession>(SessionSink& sink)>;

    // Sessions report to `sink`; dialogs are owned by `window`, whose pane gets the runner's
    // own warnings and whose login button shows "重新登入" once a password is known.
    CommandRunner(ConsoleWindow& window, SessionSink& sink, const ConsoleSettings& settings);
    ~CommandRunner() override;
    CommandRunner(const CommandRunner&) = delete;
    CommandRunner& operator=(const CommandRunner&) = delete;

    // A click on a command button; false when `buttonId` is none of them.
    bool OnButton(int buttonId);

    // The list command as the 瀏覽 button runs it (the password prompt, owned by `owner`, when
    // none is known; the conversation in the pane), for the account list and import windows:
    // the accounts its reply named, as shown; nothing when it was refused while busy, cancelled
    // at the prompt or did not complete. The pane gets one line counting the accounts in place
    // of a line for each.
    std::optional<std::vector<std::string>> ListAccounts(HWND owner);
    // The delete command for one account, as the 刪除 button runs it once its dialog is
    // answered (the password prompt owned by `owner`): true when the dialogue completed (the
    // server took the account's deletion).
    bool DeleteAccount(HWND owner, const std::string& account);
    // The set-password command for one account as the 編輯 button runs it, its dialog (and the
    // password prompt, when no password is known) owned by `owner` and opened with the
    // account's name filled in: nothing when nothing was sent (refused while busy, cancelled at
    // the prompt or in the dialog), else true when the dialogue completed.
    std::optional<bool> SetAccountPassword(HWND owner, const std::string& account);

    // One row of an import (account_import_command_win32.cpp): the add (AUSR) or new-password
    // (EUSR) command for one account, as the 新增 and 編輯 buttons run it once their dialog is
    // answered (the password prompt owned by `owner`). What the dialogue came to and, when it
    // did not complete, why in plain words; nothing when refused while busy or ending, or
    // cancelled at the password prompt.
    struct AccountChange {
        RowDialogue dialogue;
        std::string reason;
    };
    std::optional<AccountChange> ChangeAccount(HWND owner, std::string_view keyword,
                                               const std::string& account,
                                               const std::string& password);

    // Holds the commands run while it lives on the server in force when it was made, whatever
    // the settings or the picked server say meanwhile: a window that runs a series of commands
    // (an import, a delete of several accounts) sends every one of them where it began.
    class ServerPin {
    public:
        explicit ServerPin(CommandRunner& runner);
        ~ServerPin();
        ServerPin(const ServerPin&) = delete;
        ServerPin& operator=(const ServerPin&) = delete;

    private:
        CommandRunner& runner;
    };
    // A ServerPin lives.
    bool ServerPinned() const { return pins > 0; }

    // The probe's session (keyword TEST, no password): replaces the last session and returns
    // what Run returns. Creating or running it may throw.
    bool RunProbe();

    // A session's Run is in progress: no command or probe may replace it now.
    bool Busy() const;
    // Says so in the pane and returns true while busy.
    bool RefuseWhileBusy();
    // Makes a running session unwind at once (the program is ending).
    void CancelRunning();
    // The program is ending: the running session unwinds and no command starts from now on,
    // so that a series still in progress sends nothing more.
    void StopForExit();

    const std::shared_ptr<AdminSession>& Session() const { return session; }
    // The administrator password last typed.
    const std::string& EnteredPassword() const { return enteredPassword; }
    // The admin password later commands to the console's server run with; empty when none is
    // known for it.
    std::string RememberedAdminPassword() const;
    void RememberAdminPassword(const std::string& value);
    void ForgetAdminPassword();
    // The rules the account dialogs hold a new password to; off until the console sets them.
    const PasswordPolicy& PasswordPolicyInForce() const { return passwordPolicy; }
    void UsePasswordPolicy(const PasswordPolicy& policy) { passwordPolicy = policy; }
    // The commands go to the list's first server (the settings' address, `firstPort`) when
    // `other` is empty, else to `other`. A series under a ServerPin keeps its own.
    void SelectServer(std::optional<ServerKey> other, unsigned firstPort);
    // The server the next command goes to.
    ServerKey SelectedServer() const;
    // The first server's administration port in place of its own, also under a ServerPin:
    // tests point it at theirs.
    void SetAdminPort(unsigned port) { adminPortOverride = port; }
    // Real sessions on sockets unless tests make others.
    void SetSessionFactory(SessionFactory factory) { makeSession = std::move(factory); }

private:
    // Not ending, and no session running (the pane says so when one is).
    bool MayStart();
    void Run(const CommandEntry& command);
    // The prompt is owned by `owner`, or by the console window when it is null.
    bool EnsureAdminPassword(HWND owner = nullptr);
    bool PromptForPassword(HWND owner = nullptr);
    // The session reports to `to`, or to the console's sink when it is null.
    bool StartCommand(const std::string& password, const std::string& keyword,
                      const std::string& firstArg, const std::string& secondArg,
                      SessionSink* to = nullptr);
    void MarkLoggedIn();
    // The server the commands go to, which a remembered password belongs to: the pinned one
    // while a ServerPin lives.
    ServerKey Server() const;
    // The list's first server, which the probe watches.
    ServerKey FirstServer() const;
    // The login button says whether a password is known for the server picked.
    void ShowLoginState();
    // Keeps the accounts of a list reply, and out of the pane, while ListAccounts runs.
    void OnLine(const SessionLine& line) override;
    void OnPasswordFact(PasswordFact fact, const std::string& password) override;

    ConsoleWindow& window;
    SessionSink& sink;
    const ConsoleSettings& settings;
    PasswordPolicy passwordPolicy;
    std::optional<unsigned> adminPortOverride;
    unsigned firstServerPort = 25;
    // The server picked in the window when it is not the first.
    std::optional<ServerKey> otherServer;
    // The login button's template caption, for a server with no password known.
    std::string loginCaption;
    SessionFactory makeSession;
    // ListAccounts' sessions report here; it outlives the session, which keeps a pointer to it.
    ListingPaneSink listingPane{sink};
    // ChangeAccount's sessions report here, the row's password masked: a server that quotes it
    // back must not put a generated password in the pane. Outlives the session as listingPane.
    PasswordMaskingSink changePane{sink};
    std::shared_ptr<AdminSession> session;
    std::string enteredPassword;
    RememberedPassword remembered;
    // The server of the command running or last run.
    ServerKey runServer;
    // While ServerPins live: the server the commands go to, whether it is the list's first
    // (whose port a test may still point elsewhere), and how many hold it.
    ServerKey pinnedServer;
    bool pinnedFirst = false;
    int pins = 0;
    bool ending = false;
    // The accounts of the list run by ListAccounts, in the form the pane keeps them.
    std::optional<std::vector<std::string>> listedAccounts;
    // Where the command run by ChangeAccount got to.
    std::optional<RowDialogue> changeDialogue;
};

}  // namespace pelorin
