#include "console/command_runner_win32.h"

#include "console/failure_reason_line_win32.h"
#include "dialogs/account_password_dialog_win32.h"
#include "dialogs/add_account_dialog_win32.h"
#include "dialogs/admin_password_dialog_win32.h"
#include "dialogs/change_admin_password_dialog_win32.h"
#include "dialogs/delete_account_dialog_win32.h"
#include "dialogs/send_log_dialog_win32.h"
#include "dialogs/server_texts_win32.h"
#include "protocol/admin_session.h"
#include "protocol/admin_vocabulary.h"
#include "protocol/line_grammar.h"
#include "protocol/listed_accounts.h"
#include "resources/resource_ids.h"

#include <array>
#include <optional>

namespace pelorin {
namespace {

constexpr char kSessionBusyText[] = "前一個工作仍在與伺服器連線，請稍候再試";
constexpr char kLoggedInCaption[] = "重新登入";

// What a command's dialog gives back: up to two arguments; nothing when it was cancelled.
struct CommandArguments {
    std::string first;
    std::string second;
};
using AskArguments = std::optional<CommandArguments> (*)(HWND owner, const ServerKey& server,
                                                         const PasswordPolicy& policy);

// Opens dialog D modally and reads the arguments from it on OK.
template <typename D, typename Read>
std::optional<CommandArguments> Ask(HWND owner, Read read) {
    D dialog;
    if (dialog.RunModal(owner) != IDOK) return std::nullopt;
    return read(dialog);
}

// The same for an account dialog, which holds the new password to the policy.
template <typename D, typename Read>
std::optional<CommandArguments> Ask(HWND owner, Read read, const PasswordPolicy& policy) {
    D dialog;
    dialog.passwordPolicy = policy;
    if (dialog.RunModal(owner) != IDOK) return std::nullopt;
    return read(dialog);
}

// Which admin password a command runs with.
enum class Password {
    kPromptAlways,  // the prompt always opens; the typed password is used
    kEnsure,        // the stored one, prompting only when none is known
};

// What a command that ran remembers afterwards.
enum class Remember {
    kNothing,
    kTypedPassword,  // the password typed into the prompt; the login button says so
    kNewPassword,    // its first argument, the new admin password
};

}  // namespace

// One command button: the admin password it runs with, the dialog that asks for its
// arguments, its keyword and what it remembers once it ran.
struct CommandEntry {
    int buttonId;
    Password password;
    AskArguments askArguments;  // null: the command has no dialog and no arguments
    std::string_view keyword;
    Remember remember;
};

namespace {

constexpr std::array<CommandEntry, 8> kCommands = {{
    {IDC_LOGIN, Password::kPromptAlways, nullptr, kLoginKeyword, Remember::kTypedPassword},
    {IDC_CHANGE_ADMIN_PASSWORD, Password::kEnsure,
     [](HWND owner, const ServerKey&, const PasswordPolicy&) {
         return Ask<dialogs::ChangeAdminPasswordDialog>(owner, [](const auto& dialog) {
             return CommandArguments{dialog.newPassword, {}};
         });
     },
     kChangeAdminPasswordKeyword, Remember::kNewPassword},
    {IDC_SEND_LOG, Password::kEnsure,
     [](HWND owner, const ServerKey& server, const PasswordPolicy&) {
         return Ask<dialogs::SendLogDialog>(owner, [&server](const auto& dialog) {
             return CommandArguments{CompleteRecipient(dialog.recipientAddress, server.host), {}};
         });
     },
     kSendLogKeyword, Remember::kNothing},
    {IDC_ADD_ACCOUNT, Password::kEnsure,
     [](HWND owner, const ServerKey&, const PasswordPolicy& policy) {
         return Ask<dialogs::AddAccountDialog>(
             owner, [](const auto& dialog) {
                 return CommandArguments{dialog.accountName, dialog.password};
             },
             policy);
     },
     kAddAccountKeyword, Remember::kNothing},
    {IDC_EDIT_ACCOUNT, Password::kEnsure,
     [](HWND owner, const ServerKey&, const PasswordPolicy& policy) {
         return Ask<dialogs::AccountPasswordDialog>(
             owner, [](const auto& dialog) {
                 return CommandArguments{dialog.accountName, dialog.confirmation};
             },
             policy);
     },
     kEditAccountKeyword, Remember::kNothing},
    {IDC_DELETE_ACCOUNT, Password::kEnsure,
     [](HWND owner, const ServerKey&, const PasswordPolicy&) {
         return Ask<dialogs::DeleteAccountDialog>(owner, [](const auto& dialog) {
             return CommandArguments{dialog.accountName, {}};
         });
     },
     kDeleteAccountKeyword, Remember::kNothing},
    {IDC_LIST_ACCOUNTS, Password::kEnsure, nullptr, kListAccountsKeyword, Remember::kNothing},
    {IDC_RESTART, Password::kEnsure, nullptr, kRestartKeyword, Remember::kNothing},
}};

}  // namespace

CommandRunner::CommandRunner(ConsoleWindow& window, SessionSink& sink,
                             const ConsoleSettings& settings)
    : window(window),
      sink(sink),
      settings(settings),
      makeSession([](SessionSink& to) { return AdminSession::Create(&to); }) {}

CommandRunner::~CommandRunner() = default;

bool CommandRunner::OnButton(int buttonId) {
    for (const CommandEntry& command : kCommands) {
        if (command.buttonId != buttonId) continue;
        // Starting a command replaces the session; the one still inside its Run must finish
        // first.
        if (MayStart()) Run(command);
        return true;
    }
    return false;
}

void CommandRunner::Run(const CommandEntry& command) {
    if (command.password == Password::kPromptAlways ? !PromptForPassword()
                                                    : !EnsureAdminPassword()) {
        return;
    }
    CommandArguments arguments;
    if (command.askArguments) {
        std::optional<CommandArguments> asked =
            command.askArguments(window.Handle(), Server(), passwordPolicy);
        if (!asked) return;
        arguments = std::move(*asked);
    }
    if (command.remember == Remember::kNewPassword) enteredPassword = arguments.first;
    const std::string password =
        command.password == Password::kPromptAlways ? enteredPassword : RememberedAdminPassword();
    if (!StartCommand(password, std::string(command.keyword), arguments.first, arguments.second)) {
        return;
    }
    // A password that could not even be sent is not worth remembering, and the server never saw
    // a new one that could not be sent: keep the one that works.
    if (session->LastOutcome() == AdminSession::Outcome::kValueRefused) return;
    // Whatever the server answered: a refusal inside the run is overwritten here.
    if (command.remember != Remember::kNothing) remembered.Remember(runServer, enteredPassword);
    if (command.remember == Remember::kTypedPassword) MarkLoggedIn();
}

std::optional<std::vector<std::string>> CommandRunner::ListAccounts(HWND owner) {
    if (!MayStart() || !EnsureAdminPassword(owner)) return std::nullopt;
    listedAccounts.emplace();
    const bool ran = StartCommand(RememberedAdminPassword(), std::string(kListAccountsKeyword),
                                  std::string(), std::string(), &listingPane);
    std::optional<std::vector<std::string>> kept = std::move(listedAccounts);
    listedAccounts.reset();
    const std::size_t keptOut = listingPane.Finish();
    if (!ran || !kept || session->LastOutcome() != AdminSession::Outcome::kCompleted) {
        if (keptOut > 0) {
            window.Pane().AddPlain(
                dialogs::ResourceText(IDS_ACCOUNT_LIST_PANE_UNFINISHED, {std::to_string(keptOut)}));
        }
        return std::nullopt;
    }
    window.Pane().AddPlain(
        dialogs::ResourceText(IDS_ACCOUNT_LIST_PANE_SUMMARY, {std::to_string(kept->size())}));
    std::vector<std::string> names;
    names.reserve(kept->size());
    for (const std::string& account : *kept) names.push_back(ListedAccountName(account));
    return names;
}

bool CommandRunner::DeleteAccount(HWND owner, const std::string& account) {
    if (!MayStart() || !EnsureAdminPassword(owner)) return false;
    return StartCommand(RememberedAdminPassword(), std::string(kDeleteAccountKeyword), account,
                        std::string()) &&
           session->LastOutcome() == AdminSession::Outcome::kCompleted;
}

std::optional<bool> CommandRunner::SetAccountPassword(HWND owner, const std::string& account) {
    if (!MayStart() || !EnsureAdminPassword(owner)) return std::nullopt;
    dialogs::AccountPasswordDialog dialog;
    dialog.accountName = account;
    dialog.passwordPolicy = passwordPolicy;
    if (dialog.RunModal(owner) != IDOK) return std::nullopt;
    // As the 編輯 button: the confirmation is the password sent.
    return StartCommand(RememberedAdminPassword(), std::string(kEditAccountKeyword),
                        dialog.accountName, dialog.confirmation) &&
           session->LastOutcome() == AdminSession::Outcome::kCompleted;
}

std::optional<CommandRunner::AccountChange> CommandRunner::ChangeAccount(
    HWND owner, std::string_view keyword, const std::string& account, const std::string& password) {
    if (!MayStart() || !EnsureAdminPassword(owner)) return std::nullopt;
    changeDialogue.emplace();
    changePane.Mask(password);
    const bool ran = StartCommand(RememberedAdminPassword(), std::string(keyword), account,
                                  password, &changePane);
    AccountChange change{std::move(*changeDialogue), {}};
    changeDialogue.reset();
    if (!ran) {
        change.reason = kSessionFailedText;
    } else if (session->LastOutcome() != AdminSession::Outcome::kCompleted) {
        change.reason = FailureReasonText(*session, runServer.host, runServer.port);
    }
    return change;
}

void CommandRunner::OnLine(const SessionLine& line) {
    if (changeDialogue) FollowRowLine(*changeDialogue, line, VisibleControls(line.text));
    if (!listedAccounts) return;
    std::optional<std::string> account = ListedAccount(line);
    listingPane.Settle(account.has_value());
    if (account) listedAccounts->push_back(std::move(*account));
}

bool CommandRunner::PromptForPassword(HWND owner) {
    dialogs::AdminPasswordDialog prompt;
    if (prompt.RunModal(owner ? owner : window.Handle()) != IDOK) return false;
    enteredPassword = prompt.password;
    return true;
}

bool CommandRunner::EnsureAdminPassword(HWND owner) {
    if (!RememberedAdminPassword().empty()) return true;
    if (!PromptForPassword(owner)) return false;
    RememberAdminPassword(enteredPassword);
    MarkLoggedIn();
    return true;
}

std::string CommandRunner::RememberedAdminPassword() const {
    return remembered.For(Server());
}

void CommandRunner::RememberAdminPassword(const std::string& value) {
    remembered.Remember(Server(), value);
}

void CommandRunner::ForgetAdminPassword() {
    remembered.Forget();
}

ServerKey CommandRunner::Server() const {
    if (pins == 0) return SelectedServer();
    if (!pinnedFirst) return pinnedServer;
    return {pinnedServer.host, adminPortOverride.value_or(pinnedServer.port)};
}

ServerKey CommandRunner::SelectedServer() const {
    return otherServer ? *otherServer : FirstServer();
}

// The settings dialog edits the first server's address, so it is read when used.
ServerKey CommandRunner::FirstServer() const {
    return {settings.serverAddress, adminPortOverride.value_or(firstServerPort)};
}

void CommandRunner::SelectServer(std::optional<ServerKey> other, unsigned firstPort) {
    otherServer = std::move(other);
    firstServerPort = firstPort;
    ShowLoginState();
}

void CommandRunner::ShowLoginState() {
    if (loginCaption.empty()) return;  // never marked: the template's caption is up
    window.SetItemText(IDC_LOGIN,
                       remembered.For(Server()).empty() ? loginCaption : kLoggedInCaption);
}

CommandRunner::ServerPin::ServerPin(CommandRunner& runner) : runner(runner) {
    if (runner.pins++ != 0) return;
    runner.pinnedFirst = !runner.otherServer;
    runner.pinnedServer = runner.SelectedServer();
    if (runner.pinnedFirst) runner.pinnedServer.port = runner.firstServerPort;
}

CommandRunner::ServerPin::~ServerPin() {
    if (--runner.pins == 0) runner.pinnedServer = {};
}

// A login's accepted password is remembered, a refused one forgotten, as the run tells it.
void CommandRunner::OnPasswordFact(PasswordFact fact, const std::string& password) {
    remembered.Apply(fact, runServer, password);
}

void CommandRunner::MarkLoggedIn() {
    if (loginCaption.empty()) loginCaption = window.ItemText(IDC_LOGIN);
    window.SetItemText(IDC_LOGIN, kLoggedInCaption);
}

bool CommandRunner::StartCommand(const std::string& password, const std::string& keyword,
                                 const std::string& firstArg, const std::string& secondArg,
                                 SessionSink* to) {
    // Whatever is thrown, not only the standard library's exceptions: the command is cut short
    // and the user told, and the window procedure never sees it.
    try {
        // The settings may change while the run dispatches messages; what it learns of the
        // password belongs to the server it was started against.
        runServer = Server();
        session = makeSession(to ? *to : sink);
        session->SetObserver(this);
        session->Run(runServer.host, runServer.port, password, keyword, firstArg, secondArg);
        AddFailureReason(window.Pane(), *session, runServer.host, runServer.port);
        return true;
    } catch (...) {
        window.Pane().AddWarning(kSessionFailedText);
        return false;
    }
}

bool CommandRunner::RunProbe() {
    const ServerKey probed = FirstServer();
    session = makeSession(sink);
    const bool reached =
        session->Run(probed.host, probed.port, std::string(), std::string(kProbeKeyword));
    AddFailureReason(window.Pane(), *session, probed.host, probed.port);
    return reached;
}

bool CommandRunner::Busy() const {
    return session && session->IsRunning();
}

bool CommandRunner::RefuseWhileBusy() {
    if (!Busy()) return false;
    window.Pane().AddWarning(kSessionBusyText);
    return true;
}

void CommandRunner::CancelRunning() {
    if (Busy()) session->Cancel();
}

void CommandRunner::StopForExit() {
    ending = true;
    CancelRunning();
}

bool CommandRunner::MayStart() {
    return !ending && !RefuseWhileBusy();
}

}  // namespace pelorin
