// The console's command buttons and its auto-monitor, on the real window against a scripted
// server on loopback.

#include "console/console_dialog_win32.h"
#include "console_test_support.h"
#include "protocol/admin_session.h"
#include "protocol/base64_codec.h"
#include "resources/resource_ids.h"
#include "support/script_server.h"
#include "support/sockets_environment.h"
#include "win/handles.h"
#include "win/text.h"

#include <gtest/gtest.h>

#include <winsock2.h>
#include <windows.h>
#include <psapi.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <memory>
#include <new>
#include <optional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace pelorin {
namespace {

using testing::AnswerDialogs;
using testing::DialogAnswer;
using testing::PrivateSettingsKey;
using testing::PumpMessages;
using testing::ScriptServer;

// Registers the sockets environment with googletest, which takes ownership of it and sets it up
// before the first test runs; the pointer is never read, and the variable exists only so that the
// call is made during static initialisation.
const auto* const winsock = ::testing::AddGlobalTestEnvironment(new testing::SocketsEnvironment);

// Encodes a value the way the console sends each step of a command, so that the scripted Expect
// lines can match the console's lines exactly.
std::string Base64(const std::string& value) {
    Base64Codec codec;
    codec.EncodeString(value.c_str());
    return codec.GetText();
}

// The server side of one administration command up to the farewell.
ScriptServer& AdminConversation(ScriptServer& server, const std::string& password,
                                const std::string& keyword, const std::vector<std::string>& args,
                                const std::vector<std::string>& result) {
    // The console's greeting line is accepted whatever it says. The admin exchange starts only
    // after the server's 250 and the client's ADMN.
    server.SendLine("220 ready").ExpectAnyLine().SendLine("250 hello").Expect("ADMN");
    // Each 334 prompt draws exactly one base64 line from the console: first the password, then the
    // keyword.
    server.SendLine("334 password").Expect(Base64(password));
    server.SendLine("334 command").Expect(Base64(keyword));
    // Arguments are expected in the order they are given. For example, {"mary", "Pa55"} means two
    // 334 prompts, and the name must come before the password.
    for (const auto& arg : args) server.SendLine("334 argument").Expect(Base64(arg));
    // Result lines go out exactly as written. A multi-line reply uses "250-" on every line but the
    // last, as in {"250-alice", "250 1 account"}.
    for (const auto& line : result) server.SendLine(line);
    // Returns the server so that a caller could go on scripting. Close ends the script once the
    // 221 has been sent.
    return server.Expect("QUIT").SendLine("221 bye").Close();
}

// Each test gets a fresh settings key, store and modeless console window. The key carries the
// process id, so two test processes running at once never share stored settings.
class AdminCommandsTest : public ::testing::Test {
protected:
    AdminCommandsTest()
        : key("PelorinCommandsTest-" + std::to_string(::GetCurrentProcessId())), store(key.Path()) {
        console = std::make_unique<ConsoleDialog>(store);
        EXPECT_TRUE(console->CreateModeless(nullptr));
        // Lets the messages queued while the window was created be handled before any test clicks.
        PumpMessages();
        // Every command then goes to loopback, where the tests' scripted servers listen.
        ChangeSetting(&ConsoleSettings::serverAddress, "127.0.0.1");
    }
    // The test's server takes the place of the console's: a password remembered before is
    // remembered for it.
    void Serve(ScriptServer& server) {
        // Port() is read only after Start, so it names the socket that is actually listening.
        server.Start();
        ASSERT_TRUE(server.IsListening());
        // Changing the admin port moves the console to a different server, which has no password
        // of its own. The remembered value is therefore read first and written back afterwards, so
        // that a RememberPassword made before Serve still applies to the test's server.
        const std::string remembered = RememberedPassword();
        console->Commands().SetAdminPort(server.Port());
        RememberPassword(remembered);
    }
    // The login button, its prompt answered with `password`, which the server accepts.
    void LogIn(const std::string& password) {
        ScriptServer server;
        // A login sends the keyword NONE with no arguments, and a single 250 ends it.
        AdminConversation(server, password, "NONE", {}, {"250 accepted"});
        Serve(server);
        // AnswerDialogs returns how many dialogs it answered. A count of 1 means the password
        // prompt was the only dialog the click opened.
        EXPECT_EQ(AnswerDialogs({{L"管理者密碼", EnterAndConfirm(IDC_ADMIN_PASSWORD, password)}},
                                [&] { Click(IDC_LOGIN); }),
                  1u);
        // WaitForScript waits up to 5000 ms for the script to finish. An empty Failure() means
        // every Expect matched what the console sent.
        ASSERT_TRUE(server.WaitForScript(5000));
        EXPECT_EQ(server.Failure(), "");
    }
    std::string RememberedPassword() const { return console->Commands().RememberedAdminPassword(); }
    void RememberPassword(const std::string& value) {
        console->Commands().RememberAdminPassword(value);
    }
    // SendMessageW is synchronous, so the whole handler runs before Click returns, including any
    // modal prompt it opens. The lParam carries the control's handle, as a real click would.
    void Click(int id) {
        ::SendMessageW(W(), WM_COMMAND, MAKEWPARAM(id, BN_CLICKED),
                       reinterpret_cast<LPARAM>(::GetDlgItem(W(), id)));
    }
    // Puts a changed setting in force without storing it.
    template <typename T, typename V>
    void ChangeSetting(T ConsoleSettings::*field, V value) {
        // Copies the settings now in force and changes one member through the pointer-to-member.
        // For example, ChangeSetting(&ConsoleSettings::monitorInterval, 90) leaves every other
        // field as it was.
        ConsoleSettings changed = console->Settings();
        changed.*field = value;
        console->UseSettings(changed);
    }
    HWND W() const { return console->Handle(); }
    // Copies the text of every pane entry in the model's order. PaneColourOf reads that order from
    // the end to find the newest entry.
    std::vector<std::string> PaneLines() const {
        std::vector<std::string> lines;
        for (const auto& entry : console->Pane().Model().Entries()) lines.push_back(entry.text);
        return lines;
    }
    // Matches substrings, so a single line is enough to satisfy it, even one that carries a prefix
    // or the separator text.
    bool PaneHas(const std::string& part) const {
        for (const auto& line : PaneLines()) {
            if (line.find(part) != std::string::npos) return true;
        }
        return false;
    }
    std::size_t PaneCount(const std::string& part) const {
        std::size_t count = 0;
        // The comparison adds 0 or 1, so this counts lines rather than occurrences: a line holding
        // `part` twice counts once.
        for (const auto& line : PaneLines()) count += line.find(part) != std::string::npos;
        return count;
    }
    // The colour of the newest entry that holds `part`; nothing when none does.
    std::optional<Colour> PaneColourOf(const std::string& part) const {
        const auto& entries = console->Pane().Model().Entries();
        // Walks backwards, so that when several entries match, the most recent one's colour is
        // returned.
        for (auto it = entries.rbegin(); it != entries.rend(); ++it) {
            if (it->text.find(part) != std::string::npos) return it->colour;
        }
        return std::nullopt;
    }
    // Records the sounds a probe makes in place of playing them.
    void ListenToBeeps() {
        // Each sound type is appended in order, so tests can compare the whole vector. For
        // example, {MB_ICONEXCLAMATION} means exactly one alarm.
        console->Monitor().SetBeep([this](UINT soundType) { beeps.push_back(soundType); });
    }
    // Types `text` into the dialog's box and presses OK.
    static std::function<void(HWND)> EnterAndConfirm(int box, const std::string& text) {
        // box and text are captured by value because the callback runs later, inside the dialog's
        // modal loop, after EnterAndConfirm has returned. OK is posted rather than sent, so the
        // dialog's own loop reads the box only after the text has been set.
        return [box, text](HWND dialog) {
            ::SetDlgItemTextW(dialog, box, win::Widen(text).c_str());
            ::PostMessageW(dialog, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), 0);
        };
    }
    // Posting IDCANCEL lets the dialog close through its own loop, just as pressing its Cancel
    // button would.
    static void Cancel(HWND dialog) {
        ::PostMessageW(dialog, WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED), 0);
    }

    // A per-process settings key that the store reads and writes under.
    PrivateSettingsKey key;
    SettingsStore store;
    std::unique_ptr<ConsoleDialog> console;
    // Filled by ListenToBeeps' callback. It stays empty in tests that never install one.
    std::vector<UINT> beeps;
};

// Session factories that fail before any session exists: with one of the standard library's
// exceptions, and with something that is none.
struct FailingFactory {
    // The label that SCOPED_TRACE shows when a case fails.
    const char* what;
    CommandRunner::SessionFactory make;
};
// std::bad_alloc derives from std::exception, whereas an int can be caught only by a handler for
// int or by catch (...). The console has to report both the same way.
const FailingFactory kFailingFactories[] = {
    {"a standard exception",
     [](SessionSink&) -> std::shared_ptr<AdminSession> { throw std::bad_alloc(); }},
    {"a thrown value of no exception type",
     [](SessionSink&) -> std::shared_ptr<AdminSession> { throw 42; }},
};

TEST_F(AdminCommandsTest, BrowseWithAStoredPasswordRunsAtOnceAndMasksThePassword) {
    // Because a password is already remembered, no prompt appears, and the click starts the
    // session straight away. That is why no AnswerDialogs surrounds it.
    RememberPassword("s3cret");
    ScriptServer server;
    AdminConversation(server, "s3cret", "QUSR", {}, {"250-alice", "250 1 account"});
    Serve(server);

    Click(IDC_LIST_ACCOUNTS);

    ASSERT_TRUE(server.WaitForScript(5000));
    EXPECT_EQ(server.Failure(), "");
    EXPECT_TRUE(PaneHas("250-alice"));
    EXPECT_TRUE(PaneHas("完成！"));
    // The pane shows eight asterisks where the base64 password line would be.
    EXPECT_TRUE(PaneHas("********"));
    EXPECT_FALSE(PaneHas(Base64("s3cret"))) << "the password's line is masked";
    // Masking applies only to what is shown: the server still received the full encoded password
    // as a line of its own.
    EXPECT_NE(server.Received().find(Base64("s3cret") + "\r\n"), std::string::npos);
}

TEST_F(AdminCommandsTest, WithoutAStoredPasswordCancelInThePromptSendsNothing) {
    // Both dialogs have answers ready, so if cancelling the prompt failed to stop the command, the
    // account dialog would be counted too.
    const auto answered = AnswerDialogs({{L"管理者密碼", Cancel}, {L"新增帳號", Cancel}},
                                        [&] { Click(IDC_ADD_ACCOUNT); });
    EXPECT_EQ(answered, 1u) << "the prompt opens, the account dialog does not";
    // No session is made when the prompt is cancelled, and nothing is remembered.
    EXPECT_EQ(console->Commands().Session(), nullptr);
    EXPECT_EQ(RememberedPassword(), "");
}

// The account list and import windows run these; the prompt must sit over the window that
// asked, which it disables, not over the console behind it.
TEST_F(AdminCommandsTest, ThePromptOfAListingADeleteOrAnImportRowIsOwnedByTheWindowThatAsked) {
    // A visible popup owned by the console window plays the account list or import window that
    // asks for the password.
    const win::Window asking(::CreateWindowExW(0, L"STATIC", L"asking", WS_POPUP | WS_VISIBLE, 0, 0,
                                               200, 100, W(), nullptr, nullptr, nullptr));
    ASSERT_TRUE(asking);
    // The three runner entry points that take an owner window; each is called with the popup as
    // that owner.
    const std::pair<const char*, std::function<void(CommandRunner&, HWND)>> asks[] = {
        {"listing", [](CommandRunner& runner, HWND owner) { runner.ListAccounts(owner); }},
        {"delete", [](CommandRunner& runner, HWND owner) { runner.DeleteAccount(owner, "alice"); }},
        {"import row", [](CommandRunner& runner,
                          HWND owner) { runner.ChangeAccount(owner, "AUSR", "alice", "Pw-1"); }},
    };
    for (const auto& [what, ask] : asks) {
        // These start values fail both checks if the prompt never opens: a null owner is not the
        // popup, and true fails EXPECT_FALSE.
        HWND owner = nullptr;
        bool askingEnabled = true;
        const auto answered = AnswerDialogs({{L"管理者密碼",
                                              [&](HWND prompt) {
                                                  // Both are read inside the callback, while the
                                                  // prompt is up. Once Cancel closes it, the popup is
                                                  // enabled again, and a later read would miss the
                                                  // disabling.
                                                  owner = ::GetWindow(prompt, GW_OWNER);
                                                  askingEnabled = ::IsWindowEnabled(asking.Get());
                                                  Cancel(prompt);
                                              }}},
                                            [&] { ask(console->Commands(), asking.Get()); });
        EXPECT_EQ(answered, 1u) << what;
        EXPECT_EQ(owner, asking.Get()) << what;
        EXPECT_FALSE(askingEnabled) << what;
        // The loop runs the three cases on one console, so each one must also leave no session
        // behind.
        EXPECT_EQ(console->Commands().Session(), nullptr) << what;
    }
}

TEST_F(AdminCommandsTest, LoginAlwaysPromptsAndRemembersThePassword) {
    // A password is remembered beforehand, yet LogIn still expects its prompt to be answered once,
    // which shows that a login never skips the prompt.
    RememberPassword("old");
    LogIn("typed");
    EXPECT_EQ(RememberedPassword(), "typed");
    // EnteredPassword holds what was typed at the prompt, separately from the remembered value.
    EXPECT_EQ(console->Commands().EnteredPassword(), "typed");
    wchar_t caption[64] = {};
    ::GetDlgItemTextW(W(), IDC_LOGIN, caption, 64);
    // After a successful login, the login button's caption changes to the re-login text.
    EXPECT_EQ(win::Narrow(caption), "重新登入");
}

// The settings dialog may change the server while a run dispatches messages: what the run
// learns of the password still belongs to the server it was started against.
TEST_F(AdminCommandsTest, APasswordLearnedDuringARunBelongsToTheServerItWasStartedAgainst) {
    // Wraps the console's sink and passes every call through unchanged. On the first report that
    // starts with "|||220", which is how the scripted greeting arrives, it runs `move` once.
    class MovingSink : public SessionSink {
    public:
        MovingSink(SessionSink& inner, std::function<void()> move) : inner(inner), move(move) {}
        void Report(const std::string& text) override {
            // rfind(…, 0) == 0 is a starts-with test. std::exchange empties `move` before the old
            // function is called, so a later greeting report cannot run it again.
            if (move && text.rfind("|||220", 0) == 0) std::exchange(move, nullptr)();
            inner.Report(text);
        }
        void OnConnected() override { inner.OnConnected(); }
        void OnDisconnected() override { inner.OnDisconnected(); }

    private:
        SessionSink& inner;
        std::function<void()> move;
    };
    std::unique_ptr<MovingSink> moving;
    console->Commands().SetSessionFactory([&](SessionSink& to) {
        moving = std::make_unique<MovingSink>(
            to, [&] { ChangeSetting(&ConsoleSettings::serverAddress, "127.0.0.2"); });
        return AdminSession::Create(moving.get());
    });
    LogIn("typed");
    EXPECT_EQ(RememberedPassword(), "") << "not given to the server the settings now name";
    ChangeSetting(&ConsoleSettings::serverAddress, "127.0.0.1");
    EXPECT_EQ(RememberedPassword(), "typed");
}

// Two servers: the first at the settings' address on the port the test gives it, the second
// ("backup") on loopback at `secondPort`.
void UseTwoServers(ConsoleDialog& console, unsigned secondPort) {
    // The entries are in the order the strip shows them, so row 0 is the first server and row 1 is
    // "backup". The port is narrowed to std::int32_t, which any loopback port fits.
    console.UseServers({{1, "", "127.0.0.1", 25},
                        {2, "backup", "127.0.0.1", static_cast<std::int32_t>(secondPort)}});
}

// Keys as the keyboard sends them to the control with the focus, through the dialog manager.
void PostKey(HWND window, UINT message, WPARAM key, LPARAM flags) {
    ::PostMessageW(::GetFocus() ? ::GetFocus() : window, message, key, flags);
    // PostMessageW only queues the key, so pumping here lets the dialog manager handle it before
    // PostKey returns. When nothing has the focus, the key goes to the window itself.
    PumpMessages(window);
}

TEST_F(AdminCommandsTest, TheServerPickedFromTheKeyboardIsTheOneTheCommandsGoTo) {
    ScriptServer backup;
    AdminConversation(backup, "typed", "NONE", {}, {"250 accepted"});
    backup.Start();
    ASSERT_TRUE(backup.IsListening());
    // The first server answers nowhere: a command sent there fails and the backup waits in vain.
    console->Commands().SetAdminPort(testing::UnusedLoopbackPort());
    UseTwoServers(*console, backup.Port());
    ::ShowWindow(W(), SW_SHOW);
    ::SetForegroundWindow(W());
    // The window is shown and brought to the foreground so that the keyboard focus can land on its
    // controls. Without that, GetFocus would find no control to receive the keys.
    PumpMessages(W());

    // Alt+V focuses the strip, the down arrow picks the second row.
    PostKey(W(), WM_SYSCHAR, L'v', 0x20000001);
    // In the WM_SYSCHAR lParam, bit 29 marks Alt as held and the low word is a repeat count of 1.
    ASSERT_EQ(::GetFocus(), ::GetDlgItem(W(), IDC_SERVER_STRIP));
    PostKey(W(), WM_KEYDOWN, VK_DOWN, 1);
    // Bits 30 and 31 of the WM_KEYUP lParam mark the key as previously down and now being
    // released.
    PostKey(W(), WM_KEYUP, VK_DOWN, static_cast<LPARAM>(0xC0000001));
    // Rows are counted from zero: 1 is the second row, the backup.
    EXPECT_EQ(console->PickedServer(), 1u);

    EXPECT_EQ(AnswerDialogs({{L"管理者密碼", EnterAndConfirm(IDC_ADMIN_PASSWORD, "typed")}},
                            [&] { Click(IDC_LOGIN); }),
              1u);
    ASSERT_TRUE(backup.WaitForScript(5000));
    EXPECT_EQ(backup.Failure(), "");
    // What was typed is remembered for the backup, because that is where the login went.
    EXPECT_EQ(RememberedPassword(), "typed");

    // Back up to the first: no password is known there, and the login button says so.
    PostKey(W(), WM_KEYDOWN, VK_UP, 1);
    EXPECT_EQ(console->PickedServer(), 0u);
    // Row 0 has nothing remembered, so moving to it shows an empty password rather than the
    // backup's.
    EXPECT_EQ(RememberedPassword(), "");
    wchar_t caption[64] = {};
    ::GetDlgItemTextW(W(), IDC_LOGIN, caption, 64);
    // Without a known password, the caption returns to the plain login text with its &P
    // accelerator.
    EXPECT_STREQ(caption, L"登入(&P)");
}

// A password typed for one server is never sent to another: the other prompts; a refusal
// there empties only its own; a series pinned to a server keeps that server's.
TEST_F(AdminCommandsTest, APasswordBelongsToTheServerItWasTypedFor) {
    // The first server now has "for first" remembered.
    LogIn("for first");
    ScriptServer backup;
    backup.SendLine("220 ready").ExpectAnyLine().SendLine("250 hello").Expect("ADMN");
    backup.SendLine("334 password").Expect(Base64("for backup")).SendLine("535 no").Silence(200);
    backup.Start();
    ASSERT_TRUE(backup.IsListening());
    UseTwoServers(*console, backup.Port());
    // Picking the backup shows its own remembered password, which is empty; the first server's
    // value is not carried across.
    console->PickServer(1);
    EXPECT_EQ(RememberedPassword(), "");

    // Restart needs a password. The backup has none, so the click prompts for one, even though the
    // first server has one remembered.
    EXPECT_EQ(AnswerDialogs({{L"管理者密碼", EnterAndConfirm(IDC_ADMIN_PASSWORD, "for backup")}},
                            [&] { Click(IDC_RESTART); }),
              1u)
        << "the backup server prompts for its own";
    ASSERT_TRUE(backup.WaitForScript(5000));
    EXPECT_EQ(backup.Failure(), "");
    // The backup's 535 empties only the backup's entry, as the checks after the pinned block show.
    EXPECT_EQ(RememberedPassword(), "") << "refused by the backup";

    {
        // An import begun on the first server goes on there whatever is picked meanwhile.
        console->PickServer(0);
        // While the pin lives, the remembered password follows the server that was picked when it
        // was made, row 0, even after row 1 is picked.
        const CommandRunner::ServerPin pin(console->Commands());
        console->PickServer(1);
        EXPECT_EQ(RememberedPassword(), "for first");
    }
    // With the pin gone, the backup is picked again, and its entry is still empty.
    EXPECT_EQ(RememberedPassword(), "");
    console->PickServer(0);
    // The first server's password outlived the backup's refusal.
    EXPECT_EQ(RememberedPassword(), "for first");
}

TEST_F(AdminCommandsTest, PasswordsThatCannotBeSentAreNeitherRememberedNorKept) {
    // A new admin password outside code page 950 never reaches the server: the remembered
    // password, which works, stays.
    RememberPassword("works");
    // U+1F600 lies outside the Basic Multilingual Plane, and the pane message below shows that the
    // console finds it impossible to represent in Big5.
    const auto typeNew = [](HWND dialog) {
        ::SetDlgItemTextW(dialog, IDC_NEW_ADMIN_PASSWORD, L"new\U0001F600");
        ::SetDlgItemTextW(dialog, IDC_CONFIRM_ADMIN_PASSWORD, L"new\U0001F600");
        ::PostMessageW(dialog, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), 0);
    };
    EXPECT_EQ(
        AnswerDialogs({{L"變更管理者密碼", typeNew}}, [&] { Click(IDC_CHANGE_ADMIN_PASSWORD); }),
        1u);
    // The refusal is reported in the pane before anything is sent; no server is started for this
    // part of the test.
    EXPECT_TRUE(PaneHas("新管理者密碼含有 Big5 無法表示的字元"));
    EXPECT_EQ(RememberedPassword(), "works");

    // A remembered password that cannot be sent is forgotten when its run is refused, so
    // the next command asks for another.
    RememberPassword("old\xF0\x9F\x98\x80");
    // No server is started and no prompt is answered: the click is refused because the remembered
    // password cannot be encoded, and only the pane reports it.
    Click(IDC_LIST_ACCOUNTS);
    EXPECT_TRUE(PaneHas("管理者密碼含有 Big5 無法表示的字元"));
    EXPECT_EQ(RememberedPassword(), "");
}

TEST_F(AdminCommandsTest, AddAccountPromptsForThePasswordFirstAndSendsBothArguments) {
    ScriptServer server;
    // The server expects the admin password first, then the keyword, then the name and the account
    // password, in that order.
    AdminConversation(server, "adminpw", "AUSR", {"mary", "Pa55"}, {"250 added"});
    Serve(server);

    const auto fillAccount = [](HWND dialog) {
        ::SetDlgItemTextW(dialog, IDC_ADD_ACCOUNT_NAME, L"mary");
        ::SetDlgItemTextW(dialog, IDC_ADD_ACCOUNT_PASSWORD, L"Pa55");
        ::SetDlgItemTextW(dialog, IDC_ADD_ACCOUNT_CONFIRM, L"Pa55");
        ::PostMessageW(dialog, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), 0);
    };
    // Two dialogs answered means the admin password prompt and then the account dialog, in that
    // order.
    EXPECT_EQ(AnswerDialogs({{L"管理者密碼", EnterAndConfirm(IDC_ADMIN_PASSWORD, "adminpw")},
                             {L"新增帳號", fillAccount}},
                            [&] { Click(IDC_ADD_ACCOUNT); }),
              2u);
    ASSERT_TRUE(server.WaitForScript(5000));
    EXPECT_EQ(server.Failure(), "");
    // Once the server accepts, the password typed at the prompt is remembered.
    EXPECT_EQ(RememberedPassword(), "adminpw");
    EXPECT_FALSE(PaneHas(Base64("Pa55"))) << "the account password's line is masked";
}

// A row of the import window: a server that quotes the row's password back (one generated
// for its private file alone) leaves it out of the pane.
TEST_F(AdminCommandsTest, AnImportedRowsPasswordTheServerQuotesBackIsMaskedInThePane) {
    RememberPassword("adminpw");
    // The password is 13 characters long, yet both of its quotations appear as exactly eight
    // asterisks, so the mask does not give away the length.
    const std::string password = "Gen-Pa55-q7Zx";
    ScriptServer server;
    AdminConversation(server, "adminpw", "AUSR", {"mary", password},
                      {"250 mary added with " + password + " (" + Base64(password) + ")"});
    Serve(server);

    // Called directly with the console as owner, as a row of the import window would call it.
    // Because a password is remembered, no prompt opens.
    ASSERT_TRUE(console->Commands().ChangeAccount(W(), "AUSR", "mary", password));
    ASSERT_TRUE(server.WaitForScript(5000));
    EXPECT_EQ(server.Failure(), "");
    // The plain password and its base64 form are each replaced by the same mask.
    EXPECT_TRUE(PaneHas("250 mary added with ******** (********)"));
    EXPECT_FALSE(PaneHas(password));
}

TEST_F(AdminCommandsTest, SendLogCompletesARecipientWithoutAtSign) {
    // A remembered password means the only dialog is the recipient dialog.
    RememberPassword("pw");
    ScriptServer server;
    AdminConversation(server, "pw", "VLOG", {"admin@127.0.0.1"}, {"250 mailed"});
    Serve(server);

    EXPECT_EQ(AnswerDialogs({{L"傳送系統記錄檔", EnterAndConfirm(IDC_SEND_LOG_RECIPIENT, "admin")}},
                            [&] { Click(IDC_SEND_LOG); }),
              1u);
    ASSERT_TRUE(server.WaitForScript(5000));
    EXPECT_EQ(server.Failure(), "");
}

TEST_F(AdminCommandsTest, ARefusedPasswordEmptiesTheStoredOneAndShowsTheWindow) {
    // The server will refuse this password with 535.
    RememberPassword("wrong");
    ScriptServer server;
    server.SendLine("220 ready").ExpectAnyLine().SendLine("250 hello").Expect("ADMN");
    server.SendLine("334 password").Expect(Base64("wrong")).SendLine("535 no").Silence(200);
    // The window is hidden after Serve, so that its visibility at the end can only come from the
    // refusal.
    Serve(server);
    ::ShowWindow(W(), SW_HIDE);

    // The restart click goes ahead without a prompt because a password is remembered. The 535
    // arrives where a 334 was expected.
    Click(IDC_RESTART);

    ASSERT_TRUE(server.WaitForScript(5000));
    EXPECT_EQ(RememberedPassword(), "");
    EXPECT_TRUE(PaneHas("無效的回應(帳號錯誤),期望的回應為334"));
    EXPECT_TRUE(::IsWindowVisible(W()));
}

// The server reads the console's hello and then stays silent for 800 ms before answering 250. That
// pause is the window in which the second click is handled.
TEST_F(AdminCommandsTest, ACommandClickedWhileASessionRunsIsRefusedWithAWarning) {
    RememberPassword("pw");
    ScriptServer server;
    server.SendLine("220 ready").ExpectAnyLine().Silence(800);
    server.SendLine("250 hello").Expect("QUIT").SendLine("221 bye").Close();
    Serve(server);
    ChangeSetting(&ConsoleSettings::serverAddress, "127.0.0.1");
    std::shared_ptr<AdminSession> probe;

    // The second click arrives while the probe waits for the server's 250.
    ::PostMessageW(W(), WM_COMMAND, MAKEWPARAM(IDC_LIST_ACCOUNTS, BN_CLICKED), 0);
    // The list click is queued first. The probe is then started synchronously, and while it waits,
    // the queued click is dispatched and refused.
    Click(IDC_STATUS_LINE);
    // Captured after the probe's run has returned, so it is the session that the refusal must not
    // have replaced.
    probe = console->Commands().Session();

    ASSERT_TRUE(server.WaitForScript(5000));
    EXPECT_EQ(server.Failure(), "");
    EXPECT_TRUE(PaneHas("前一個工作仍在與伺服器連線，請稍候再試"));
    EXPECT_EQ(console->Commands().Session(), probe) << "the running session was not replaced";
    // The list command never reached the server, which never saw ADMN.
    EXPECT_EQ(server.Received().find("ADMN"), std::string::npos);
}

TEST_F(AdminCommandsTest, AProbeThatCannotConnectBeepsAndBringsTheWindowBack) {
    ListenToBeeps();
    console->Commands().SetAdminPort(testing::UnusedLoopbackPort());
    // Interval 90 and countdown 50 are set apart so that the final check can tell whether the
    // count was reset.
    ChangeSetting(&ConsoleSettings::monitorInterval, 90);
    console->Monitor().SetCountdown(50);
    ::ShowWindow(W(), SW_HIDE);

    Click(IDC_STATUS_LINE);

    // The pane first announces the probe and then reports the failed connection.
    EXPECT_TRUE(PaneHas("正在偵測伺服器狀態..."));
    EXPECT_TRUE(PaneHas("無法連線到遠端伺服器"));
    EXPECT_TRUE(::IsWindowVisible(W()));
    // One exclamation sound for one failed probe.
    EXPECT_EQ(beeps, std::vector<UINT>{MB_ICONEXCLAMATION});
    EXPECT_EQ(console->Monitor().Countdown(), 90) << "a probe restarts the count from the full interval";
}

TEST_F(AdminCommandsTest, AFailedRunIsFollowedByTheServerAndTheReasonInTheErrorColour) {
    // Nothing listens on this port, so every run fails to connect, and the reason line must name
    // exactly this address and port.
    const unsigned port = testing::UnusedLoopbackPort();
    console->Commands().SetAdminPort(port);
    // Interval 0 turns the monitor off, so no timer probe adds lines between the clicks.
    ChangeSetting(&ConsoleSettings::monitorInterval, 0);
    RememberPassword("s3cret");
    const std::string reason = "伺服器 127.0.0.1:" + std::to_string(port) +
                               "：連線被拒（該連接埠沒有服務在接聽）";
    // The same failure is checked for a probe and for an admin command; the pane is cleared before
    // each one.
    for (int button : {IDC_STATUS_LINE, IDC_LIST_ACCOUNTS}) {
        console->Pane().Clear();
        Click(button);
        std::vector<PaneEntry> rows;
        for (const PaneEntry& entry : console->Pane().Model().Entries()) {
            // Separator lines are skipped, so the last two rows are the error followed by its
            // reason.
            if (entry.text != SeparatorText()) rows.push_back(entry);
        }
        ASSERT_GE(rows.size(), 2u) << button;
        const PaneEntry& error = rows[rows.size() - 2];
        const PaneEntry& why = rows.back();
        EXPECT_NE(error.text.find("無法連線到遠端伺服器"), std::string::npos) << error.text;
        EXPECT_GE(why.text.size(), reason.size());
        // Only the end of the reason line is compared, so whatever it begins with is left free.
        EXPECT_EQ(why.text.substr(why.text.size() - reason.size()), reason) << button;
        // The reason line takes the same colour as the error it follows.
        EXPECT_EQ(why.colour, error.colour) << button;
    }
}

TEST_F(AdminCommandsTest, ACompletedRunHasNoReasonLine) {
    ScriptServer server;
    // A probe sends no ADMN: after the hello it only says QUIT.
    server.SendLine("220 ready").ExpectAnyLine().SendLine("250 hello");
    server.Expect("QUIT").SendLine("221 bye").Close();
    Serve(server);
    ChangeSetting(&ConsoleSettings::monitorInterval, 0);

    Click(IDC_STATUS_LINE);

    ASSERT_TRUE(server.WaitForScript(5000));
    EXPECT_TRUE(PaneHas("完成！"));
    // This is the start of a reason line, so its absence shows that a completed run adds none.
    EXPECT_FALSE(PaneHas("伺服器 127.0.0.1:"));
}

TEST_F(AdminCommandsTest, AProbeClickWhileTheMonitorIsOffLeavesTheTimerStopped) {
    // With nothing listening, the probe fails. The failure path is the one that must leave the
    // timer as it found it.
    console->Commands().SetAdminPort(testing::UnusedLoopbackPort());
    ChangeSetting(&ConsoleSettings::monitorInterval, 0);
    ::KillTimer(W(), AutoMonitor::kMonitorTimerId);

    Click(IDC_STATUS_LINE);

    EXPECT_TRUE(PaneHas("無法連線到遠端伺服器"));
    // TimerRunning checks both the timer id and its period, so a timer restarted with this period
    // would fail the check.
    EXPECT_FALSE(testing::TimerRunning(W(), AutoMonitor::kMonitorTimerId,
                                       AutoMonitor::kMonitorPeriodMs));
}

TEST_F(AdminCommandsTest, TheTickAfterTheCountRunsOutProbesWithTest) {
    ScriptServer server;
    server.SendLine("220 ready").ExpectAnyLine().SendLine("250 hello");
    server.Expect("QUIT").SendLine("221 bye").Close();
    Serve(server);
    ListenToBeeps();
    ChangeSetting(&ConsoleSettings::monitorInterval, 30);
    // The countdown is set to 1 so that the first tick takes it to 0 and the second tick probes.
    console->Monitor().SetCountdown(1);

    ::SendMessageW(W(), WM_TIMER, AutoMonitor::kMonitorTimerId, 0);
    // The tick that takes the count from 1 to 0 only updates the count.
    EXPECT_EQ(console->Monitor().Countdown(), 0);
    EXPECT_EQ(server.Received(), "") << "the tick that shows 1 does not probe yet";
    ::SendMessageW(W(), WM_TIMER, AutoMonitor::kMonitorTimerId, 0);

    ASSERT_TRUE(server.WaitForScript(5000));
    EXPECT_EQ(server.Failure(), "");
    // A timer probe greets and quits without ever starting the admin exchange.
    EXPECT_EQ(server.Received().find("ADMN"), std::string::npos);
    EXPECT_TRUE(PaneHas("完成！"));
    // After a probe that completed, the count restarts from the interval of 30.
    EXPECT_EQ(console->Monitor().Countdown(), 30);
    EXPECT_TRUE(beeps.empty()) << "a server that answers raises no alarm";
}

TEST_F(AdminCommandsTest, WithoutAServerTheTickOnlySaysSo) {
    // An empty address means there is no server to probe.
    ChangeSetting(&ConsoleSettings::serverAddress, "");
    console->Monitor().SetCountdown(0);
    ::SendMessageW(W(), WM_TIMER, AutoMonitor::kMonitorTimerId, 0);
    wchar_t text[128] = {};
    ::GetDlgItemTextW(W(), IDC_STATUS_LINE, text, 128);
    // The status line names the missing address.
    EXPECT_EQ(win::Narrow(text), "未指定郵件主機位址...");
    EXPECT_EQ(console->Commands().Session(), nullptr);
    // No probe is made and the count is not reset, unlike after a real probe.
    EXPECT_EQ(console->Monitor().Countdown(), 0);
}

TEST_F(AdminCommandsTest, ChangeAdminPasswordSendsTheOldThenTheNewAndRemembersTheNewWhateverTheAnswer) {
    // How the server takes the change: the new password is remembered in every case.
    struct Case {
        // The label that SCOPED_TRACE shows for each case.
        const char* what;
        std::function<void(ScriptServer&)> serve;
    };
    // The steps shared by the first two cases, up to and including the new password. It returns
    // the server so that each case can script its own answer.
    const auto upToTheNewPassword = [](ScriptServer& server) -> ScriptServer& {
        server.SendLine("220 ready").ExpectAnyLine().SendLine("250 hello").Expect("ADMN");
        server.SendLine("334 password").Expect(Base64("old-pw"));
        server.SendLine("334 command").Expect(Base64("APWD"));
        return server.SendLine("334 new password").Expect(Base64("new-pw"));
    };
    const Case cases[] = {
        {"accepted with 250",
         [&](ScriptServer& server) {
             // Only the accepted case goes on to QUIT and 221. The refusals end with their 535.
             upToTheNewPassword(server).SendLine("250 changed").Expect("QUIT").SendLine("221 bye");
         }},
        {"refused with 535 after the new password",
         [&](ScriptServer& server) { upToTheNewPassword(server).SendLine("535 not changed"); }},
        {"the old password refused with 535",
         [](ScriptServer& server) {
             server.SendLine("220 ready").ExpectAnyLine().SendLine("250 hello").Expect("ADMN");
             server.SendLine("334 password").Expect(Base64("old-pw")).SendLine("535 no");
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Remembered again at the start of every case, because the case before it replaced the
        // value with new-pw.
        RememberPassword("old-pw");
        ScriptServer server;
        c.serve(server);
        // Close is appended after each case's script, whichever way that script ends.
        server.Close();
        Serve(server);
        const auto typeNew = [](HWND dialog) {
            ::SetDlgItemTextW(dialog, IDC_NEW_ADMIN_PASSWORD, L"new-pw");
            ::SetDlgItemTextW(dialog, IDC_CONFIRM_ADMIN_PASSWORD, L"new-pw");
            ::PostMessageW(dialog, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), 0);
        };

        EXPECT_EQ(AnswerDialogs({{L"變更管理者密碼", typeNew}},
                                [&] { Click(IDC_CHANGE_ADMIN_PASSWORD); }),
                  1u);

        ASSERT_TRUE(server.WaitForScript(5000));
        EXPECT_EQ(server.Failure(), "");
        // The new password is remembered in all three cases, even when the server refused the old
        // one.
        EXPECT_EQ(RememberedPassword(), "new-pw");
        EXPECT_FALSE(PaneHas(Base64("new-pw"))) << "the new password's line is masked";
    }
}

TEST_F(AdminCommandsTest, RestartFromItsButtonRunsRsta) {
    RememberPassword("pw");
    ScriptServer server;
    // A restart sends the keyword RSTA with no arguments, answered by a single 250.
    AdminConversation(server, "pw", "RSTA", {}, {"250 restarting"});
    Serve(server);

    Click(IDC_RESTART);

    ASSERT_TRUE(server.WaitForScript(5000));
    EXPECT_EQ(server.Failure(), "");
    EXPECT_TRUE(PaneHas("250 restarting"));
    EXPECT_TRUE(PaneHas("完成！"));
}

TEST_F(AdminCommandsTest, ACommandWhoseSessionCannotBeMadeWarnsAndSkipsItsLastStep) {
    ListenToBeeps();
    for (const FailingFactory& failing : kFailingFactories) {
        SCOPED_TRACE(failing.what);
        // Reset for every case so that the check below can see whether the new password replaced
        // it.
        RememberPassword("old-pw");
        console->Commands().SetSessionFactory(failing.make);
        ::ShowWindow(W(), SW_HIDE);
        // The pane is never cleared between cases, so each case counts only the lines it adds
        // itself.
        const std::size_t before = PaneCount("連線異常");

        EXPECT_EQ(AnswerDialogs({{L"變更管理者密碼", [](HWND dialog) {
                                      ::SetDlgItemTextW(dialog, IDC_NEW_ADMIN_PASSWORD, L"new-pw");
                                      ::SetDlgItemTextW(dialog, IDC_CONFIRM_ADMIN_PASSWORD,
                                                        L"new-pw");
                                      ::PostMessageW(dialog, WM_COMMAND,
                                                     MAKEWPARAM(IDOK, BN_CLICKED), 0);
                                  }}},
                                [&] { Click(IDC_CHANGE_ADMIN_PASSWORD); }),
                  1u);

        EXPECT_EQ(PaneCount("連線異常"), before + 1);
        // Orange marks a warning, as opposed to the red an error uses.
        EXPECT_EQ(PaneColourOf("連線異常"), RgbColour(255, 128, 0)) << "a warning";
        EXPECT_EQ(RememberedPassword(), "old-pw") << "the new password is not remembered";
        // The window was hidden before the click, and a warning must not show it again.
        EXPECT_FALSE(::IsWindowVisible(W())) << "a warning does not bring the window back";
        // A command that cannot make its session stays silent, unlike a probe that cannot make
        // one.
        EXPECT_TRUE(beeps.empty());
    }
}

TEST_F(AdminCommandsTest, AProbeWhoseSessionCannotBeMadeRaisesTheAlarmAndKeepsTheCount) {
    ListenToBeeps();
    ChangeSetting(&ConsoleSettings::monitorInterval, 90);
    for (const FailingFactory& failing : kFailingFactories) {
        SCOPED_TRACE(failing.what);
        console->Commands().SetSessionFactory(failing.make);
        console->Monitor().SetCountdown(50);
        ::ShowWindow(W(), SW_HIDE);
        // Cleared on every case, so each case's check sees only its own beep.
        beeps.clear();
        const std::size_t before = PaneCount("連線異常");

        Click(IDC_STATUS_LINE);

        EXPECT_EQ(PaneCount("連線異常"), before + 1);
        // For a probe, the same failure to make a session is an error in red, not a warning.
        EXPECT_EQ(PaneColourOf("連線異常"), RgbColour(255, 0, 0)) << "an error";
        EXPECT_TRUE(::IsWindowVisible(W()));
        EXPECT_EQ(beeps, std::vector<UINT>{MB_ICONEXCLAMATION});
        // Unlike a probe that was made and then failed to connect, which restarts the count from
        // the interval, the count here stays at 50.
        EXPECT_EQ(console->Monitor().Countdown(), 50) << "the count is left as it stood";
    }
}

// Whether `upper` lies above `lower` in the order of the top-level windows.
bool Above(HWND upper, HWND lower) {
    // GW_HWNDPREV steps to the window just above in the z-order. The walk climbs from `lower` to
    // the top and reports whether it passes through `upper`.
    for (HWND w = ::GetWindow(lower, GW_HWNDPREV); w; w = ::GetWindow(w, GW_HWNDPREV)) {
        if (w == upper) return true;
    }
    return false;
}

TEST_F(AdminCommandsTest, AFailedProbeBringsTheConsoleForwardWithoutTakingTheFocus) {
    ListenToBeeps();
    // With nothing listening, every probe fails and should raise the console.
    console->Commands().SetAdminPort(testing::UnusedLoopbackPort());
    ::ShowWindow(W(), SW_SHOWNOACTIVATE);
    // The cover is built 10 pixels larger than the console on every side, so that it hides the
    // console completely.
    RECT at{};
    ::GetWindowRect(W(), &at);
    // Another program's window over the console, the one the user types into.
    const win::Window cover(::CreateWindowExW(0, L"STATIC", L"cover", WS_POPUP | WS_VISIBLE,
                                              at.left - 10, at.top - 10, at.right - at.left + 20,
                                              at.bottom - at.top + 20, nullptr, nullptr,
                                              nullptr, nullptr));
    // The cover has no owner, which makes it stand in for another program's top-level window.
    ASSERT_TRUE(cover);

    struct Case {
        const char* what;
        int show;
    };
    // The console is first merely covered, then minimised. In both cases a failed probe must bring
    // it back into view.
    for (const Case& c : {Case{"covered", SW_SHOWNOACTIVATE}, Case{"minimised", SW_MINIMIZE}}) {
        SCOPED_TRACE(c.what);
        ::ShowWindow(W(), c.show);
        ::SetWindowPos(cover.Get(), HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
        ::SetForegroundWindow(cover.Get());
        // These preconditions make sure the cover really has the foreground and sits above the
        // console before the click.
        PumpMessages();
        ASSERT_EQ(::GetForegroundWindow(), cover.Get());
        ASSERT_TRUE(Above(cover.Get(), W()));
        beeps.clear();

        Click(IDC_STATUS_LINE);
        // Lets the window changes that the failed probe made take effect before the checks read
        // them.
        PumpMessages();

        EXPECT_EQ(beeps, std::vector<UINT>{MB_ICONEXCLAMATION});
        // A minimised console is restored.
        EXPECT_FALSE(::IsIconic(W()));
        EXPECT_TRUE(Above(W(), cover.Get())) << "the console is on top";
        EXPECT_EQ(::GetForegroundWindow(), cover.Get()) << "the keyboard stays where it was";
        // The console is raised without being made topmost, so it stays an ordinary window.
        EXPECT_FALSE(::GetWindowLongW(W(), GWL_EXSTYLE) & WS_EX_TOPMOST)
            << "the console stays an ordinary window";
    }
}

// A reply as large as the session lets one be, in lines as long as it lets one be, of bytes
// that grow when shown.
std::string Flood(const std::string& code, char byte) {
    // 16 MiB minus 8192, that is 16,769,024 bytes.
    constexpr std::size_t kFloodBytes = 16 * 1024 * 1024 - 8192;
    // With a code such as "250", each line is 4007 bytes: the code, a dash, 4000 copies of `byte`,
    // and CRLF.
    const std::string line = code + "-" + std::string(4000, byte) + "\r\n";
    std::string reply;
    // The extra 64 bytes leave room for the closing line, so appending it does not reallocate.
    reply.reserve(kFloodBytes + 64);
    while (reply.size() + line.size() < kFloodBytes) reply += line;
    // Lines are added only while the total stays below the bound. For 4007-byte lines that gives
    // 4184 lines, or 16,765,288 bytes, and the closing "250 end" line brings it to 16,765,297.
    return reply + code + " end\r\n";
}

// Takes the larger of the pagefile usage and the working set, and returns 0 when the query fails.
SIZE_T CommittedBytes() {
    PROCESS_MEMORY_COUNTERS counters = {};
    counters.cb = sizeof counters;
    return ::K32GetProcessMemoryInfo(::GetCurrentProcess(), &counters, sizeof counters)
               ? std::max(counters.PagefileUsage, counters.WorkingSetSize)
               : 0;
}

// From another thread, asks the window a message every 100 ms while a run goes on, and notes
// the slowest answer and the most memory the process held above `baseline`.
class Watcher {
public:
    // The thread starts in the constructor body, after every other field has been initialised.
    Watcher(HWND window, SIZE_T baseline) : window(window), baseline(baseline) {
        thread = std::thread([this] { Watch(); });
    }
    // Joins in the destructor too, so the thread never outlives the object it reads.
    ~Watcher() { Stop(); }
    void Stop() {
        stop = true;
        if (thread.joinable()) thread.join();
    }
    // peak, slowestMs and answers are plain fields written by the watcher thread. They should be
    // read only after Stop has joined it.
    long long SlowestAnswerMs() const { return slowestMs; }
    // Growth is measured from the baseline and counts as 0 when the peak never rose above it.
    SIZE_T GrowthBytes() const { return peak > baseline ? peak - baseline : 0; }
    int Answers() const { return answers; }

private:
    // Runs until stop is set, in rounds roughly 100 ms apart: one timed message to the window and
    // one memory sample per round.
    void Watch() {
        while (!stop) {
            const auto asked = std::chrono::steady_clock::now();
            DWORD_PTR result = 0;
            // Long past the bound, so a slow answer is measured rather than cut off.
            if (::SendMessageTimeoutW(window, WM_NULL, 0, 0, SMTO_NORMAL, 10000, &result)) ++answers;
            const auto took = std::chrono::duration_cast<std::chrono::milliseconds>(
                std::chrono::steady_clock::now() - asked);
            slowestMs = std::max<long long>(slowestMs, took.count());
            // Memory is sampled on every round, so the peak reflects the whole run.
            peak = std::max(peak, CommittedBytes());
            ::Sleep(100);
        }
    }

    HWND window;
    SIZE_T baseline;
    SIZE_T peak = 0;
    long long slowestMs = 0;
    int answers = 0;
    std::atomic<bool> stop{false};
    std::thread thread;
};

TEST_F(AdminCommandsTest, RepliesAtTheirBoundKeepMemoryBoundedAndTheWindowAnswering) {
    // The process may grow by less than 128 MiB, and the window must answer within one second.
    constexpr SIZE_T kMemoryBoundBytes = 128u * 1024 * 1024;
    constexpr long long kAnswerBoundMs = 1000;
    RememberPassword("pw");
    ChangeSetting(&ConsoleSettings::monitorInterval, 0);
    // Measured once, before all the cases, so growth is judged against where the test started.
    const SIZE_T before = CommittedBytes();
    struct Case {
        const char* what;
        int button;
        char byte;
    };
    // One probe and two listings. The two listings differ only in the byte used to fill their
    // lines.
    for (const Case& c : {Case{"probe", IDC_STATUS_LINE, '\x80'},
                          Case{"list", IDC_LIST_ACCOUNTS, '\x01'},
                          Case{"list", IDC_LIST_ACCOUNTS, '\x80'}}) {
        // The byte is part of the trace label, because the two list cases share the same `what`.
        SCOPED_TRACE(std::string(c.what) + (c.byte == '\x80' ? " 0x80" : " 0x01"));
        console->Pane().Clear();
        ScriptServer server;
        if (c.button == IDC_STATUS_LINE) {
            // The flood replaces the greeting itself. Send is used because Flood already ends
            // every line with CRLF.
            server.Send(Flood("220", c.byte)).ExpectAnyLine().SendLine("250 hello");
            server.Expect("QUIT").SendLine("221 bye").Close();
        } else {
            // Here the flood arrives as the listing's result, after a normal admin exchange.
            AdminConversation(server, "pw", "QUSR", {}, {Flood("250", c.byte)});
        }
        Serve(server);
        // Started before the click, so the samples cover the whole run. The pause that follows
        // lets it take a few samples first.
        Watcher watcher(W(), before);
        ::Sleep(250);

        // The click runs synchronously while the watcher thread keeps asking the window for
        // answers.
        Click(c.button);
        PumpMessages();
        // Stopped before the checks, so that the fields it wrote can be read once its thread has
        // been joined.
        watcher.Stop();

        ASSERT_TRUE(server.WaitForScript(5000));
        EXPECT_EQ(server.Failure(), "");
        // The closing line of the reply is shown, so the whole reply was taken in, not just its
        // first part.
        EXPECT_TRUE(PaneHas(" end")) << "the reply's last line is shown";
        // At least one answer is needed for the slowest time to mean anything.
        EXPECT_GT(watcher.Answers(), 0);
        EXPECT_LT(watcher.GrowthBytes(), kMemoryBoundBytes);
        EXPECT_LT(watcher.SlowestAnswerMs(), kAnswerBoundMs);
        // Prints the measurements for every case, whether its checks passed or not.
        std::printf("%s: grew %lu KiB, slowest answer %lld ms, %d answers\n", c.what,
                    static_cast<unsigned long>(watcher.GrowthBytes() / 1024),
                    watcher.SlowestAnswerMs(), watcher.Answers());
    }
}

}  // namespace
}  // namespace pelorin
