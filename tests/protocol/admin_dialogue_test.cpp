/*
 * Drives AdminSession against a scripted loopback server and checks both the exact bytes it sends
 * and the reports it makes to the sink. Dialogue turns a Command into the exchanges a well-behaved
 * server holds. Script loads those exchanges into a ScriptServer, optionally swapping one reply
 * for a wrong one and stopping there. The fixture's Run then starts the server, runs the session
 * and waits for the script to finish. Parameter tables cover each command's full path, a wrong
 * reply at each state, and values refused before any connect; other tests follow the stored
 * password through the password owner.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "protocol/admin_session.h"
#include "support/dialogue_line.h"
#include "support/password_owner.h"
#include "session_test_support.h"

namespace pelorin::testing {
namespace {

// The report shown for every Secret line in place of its wire text.
const std::string kMask(kMaskedLine);
constexpr char kPassword[] = "秘密pw";
constexpr char kPasswordBase64[] = "r7WxS3B3";  // of its code page 950 bytes

using testing::DialogueLine;
using testing::Plain;
using testing::Secret;

struct Command {
    std::string keyword;
    std::string firstArg;
    std::string secondArg;
    std::vector<DialogueLine> base64Lines;  // after ADMN: password, keyword, arguments
};

// Prints a parameter by its keyword in gtest output.
void PrintTo(const Command& command, std::ostream* out) {
    *out << command.keyword;
}

// The dialogue a well-behaved server holds for the command: the client lines in order, each
// with the server's answer to it.
struct Exchange {
    DialogueLine client;
    std::string reply;
};

// base64Lines starts with the password, so ADMN is added here. Each line is answered with 334
// except the last, which gets 250. kLogin gives HELO, ADMN, password, keyword and QUIT: five
// exchanges, indexed 0 to 4.
std::vector<Exchange> Dialogue(const Command& command) {
    std::vector<Exchange> dialogue = {{Plain("HELO " + HostNameForHelo()), "250 hello"}};
    if (command.keyword == "TEST") {
        dialogue.push_back({Plain("QUIT"), "221 bye"});
        return dialogue;
    }
    dialogue.push_back({Plain("ADMN"), "334 go"});
    for (std::size_t i = 0; i < command.base64Lines.size(); ++i) {
        const bool last = i + 1 == command.base64Lines.size();
        dialogue.push_back({command.base64Lines[i], last ? "250 done" : "334 go"});
    }
    dialogue.push_back({Plain("QUIT"), "221 bye"});
    return dialogue;
}

// Plays the greeting and the first `answered` exchanges; the next reply (the greeting when
// `answered` is -1) is replaced by `wrongReply` when one is given.
void Script(ScriptServer& server, const std::vector<Exchange>& dialogue, int answered,
            const std::string& wrongReply) {
    // A negative count replaces the greeting itself and expects no client line at all.
    if (answered < 0) {
        server.SendLine(wrongReply);
        return;
    }
    server.SendLine("220 pelorin test");
    // The server expects each client line before answering it. At index `answered` it sends the
    // wrong reply and returns without closing, so the connection stays open.
    for (int i = 0; i < static_cast<int>(dialogue.size()); ++i) {
        server.Expect(dialogue[i].client.wire);
        if (i == answered) {
            server.SendLine(wrongReply);
            return;
        }
        server.SendLine(dialogue[i].reply);
    }
    // Reached only when `answered` is at least the dialogue's size, as with the full count or the
    // 100 used below.
    server.Close();
}

class AdminDialogueTest : public ::testing::Test {
protected:
    void SetUp() override { stored.Set("stored before"); }

    bool Run(const Command& command, const std::string& password = kPassword) {
        // Each test loads its script before calling Run, which starts the server here.
        server.Start();
        session = AdminSession::Create(&sink);
        session->SetObserver(&stored);
        const bool result = session->Run("127.0.0.1", server.Port(), password, command.keyword,
                                         command.firstArg, command.secondArg);
        // Run's result alone does not show that the server got every line it expected, so the wait
        // for the script, up to 5000 ms, is checked as well.
        EXPECT_TRUE(server.WaitForScript(5000));
        return result;
    }

    ScriptServer server;
    RecordingSink sink;
    testing::PasswordOwner stored;
    std::shared_ptr<AdminSession> session;
};

TEST_F(AdminDialogueTest, AddAccountConversationIsExactOnTheWireAndInTheReports) {
    server.SendLine("220 tarvose ready")
        .Expect("HELO " + HostNameForHelo())
        .SendLine("250 hello")
        .Expect("ADMN")
        .SendLine("334 password?")
        .Expect(kPasswordBase64)
        .SendLine("334 command?")
        .Expect("QVVTUg==")
        .SendLine("334 account?")
        .Expect("qM+lzqrM")
        .SendLine("334 its password?")
        .Expect("sWK4ubFLvVgx")
        .SendLine("250 account added")
        .Expect("QUIT")
        .SendLine("221 bye")
        .Close();

    ASSERT_TRUE(Run({"AUSR", "使用者", "帳號密碼1", {}}));
    EXPECT_EQ(server.Failure(), "");
    // The exact bytes: each line ends in CRLF, and the password and the account password appear as
    // their base64 wire text.
    EXPECT_EQ(server.Received(), "HELO " + HostNameForHelo() +
                                     "\r\nADMN\r\nr7WxS3B3\r\nQVVTUg==\r\nqM+lzqrM\r\n"
                                     "sWK4ubFLvVgx\r\nQUIT\r\n");
    // Each server reply is reported with a "|||" prefix and each client line as shown. Both secret
    // lines are reported as the mask, and the run ends with the completion report.
    const std::vector<std::string> reports = {
        "|||220 tarvose ready", "HELO " + HostNameForHelo(),
        "|||250 hello",         "ADMN",
        "|||334 password?",     kMask,
        "|||334 command?",      "QVVTUg==",
        "|||334 account?",      "qM+lzqrM",
        "|||334 its password?", kMask,
        "|||250 account added", "QUIT",
        "|||221 bye",           "完成！",
    };
    EXPECT_EQ(sink.events, reports);
    EXPECT_EQ(stored.Get(), "stored before");  // only a login sets it

    // The server's close after 221 reaches the owner once Run has returned.
    PumpNotificationsUntil(*session, [&] { return sink.Has("<OnDisconnected>"); });
    std::vector<std::string> expected = reports;
    expected.push_back("<OnDisconnected>");
    expected.push_back("中斷連線！");
    EXPECT_EQ(sink.events, expected);
    // Once the close has been seen, the session counts as broken, unlike the mismatch cases where
    // the connection stays open.
    EXPECT_TRUE(SessionInternals::IsBroken(*session));
}

class CommandPathTest : public AdminDialogueTest,
                        public ::testing::WithParamInterface<std::pair<const char*, Command>> {};

TEST_P(CommandPathTest, FollowsItsPathToTheFarewell) {
    const Command& command = GetParam().second;
    const std::vector<Exchange> dialogue = Dialogue(command);
    // Answering as many exchanges as the dialogue holds plays every reply and then closes.
    Script(server, dialogue, static_cast<int>(dialogue.size()), "");

    // The LoginWithEmptyPassword case passes an empty admin password, whose wire line is
    // Secret("").
    ASSERT_TRUE(
        Run(command, command.keyword == "NONE" && command.firstArg == "empty" ? "" : kPassword));
    EXPECT_EQ(server.Failure(), "");
    std::string wire;
    // The greeting reply is reported first. After it, each client line is followed by its reply.
    std::vector<std::string> reports = {"|||220 pelorin test"};
    for (const Exchange& exchange : dialogue) {
        wire += exchange.client.wire + "\r\n";
        reports.push_back(exchange.client.shown);
        reports.push_back("|||" + exchange.reply);
    }
    reports.push_back("完成！");
    EXPECT_EQ(server.Received(), wire);
    EXPECT_EQ(sink.events, reports);
}

// The first member names the test case. The DUSR case's second argument never reaches the wire,
// and the lowercase keyword is sent as given.
const std::pair<const char*, Command> kCommandPaths[] = {
    {"Test", {"TEST", "", "", {}}},
    {"Login", {"NONE", "", "", {Secret(kPasswordBase64), Plain("Tk9ORQ==")}}},
    {"LoginWithEmptyPassword", {"NONE", "empty", "", {Secret(""), Plain("Tk9ORQ==")}}},
    {"ChangeAdminPassword",
     {"APWD", "新密碼", "", {Secret(kPasswordBase64), Plain("QVBXRA=="), Secret("t3OxS71Y")}}},
    {"AddAccountLowerCase",
     {"ausr",
      "使用者",
      "帳號密碼1",
      {Secret(kPasswordBase64), Plain("YXVzcg=="), Plain("qM+lzqrM"), Secret("sWK4ubFLvVgx")}}},
    {"EditAccount",
     {"EUSR",
      "bob",
      "pw2",
      {Secret(kPasswordBase64), Plain("RVVTUg=="), Plain("Ym9i"), Secret("cHcy")}}},
    {"DeleteAccountSendsOneArgument",
     {"DUSR",
      "使用者",
      "never sent",
      {Secret(kPasswordBase64), Plain("RFVTUg=="), Plain("qM+lzqrM")}}},
    {"ListAccounts", {"QUSR", "", "", {Secret(kPasswordBase64), Plain("UVVTUg==")}}},
    {"Restart", {"RSTA", "", "", {Secret(kPasswordBase64), Plain("UlNUQQ==")}}},
    {"MailLog",
     {"VLOG",
      "admin@example.com",
      "",
      {Secret(kPasswordBase64), Plain("VkxPRw=="), Plain("YWEfcN6ATJrliGIzPJ2sb31=")}}},
};

INSTANTIATE_TEST_SUITE_P(Commands, CommandPathTest, ::testing::ValuesIn(kCommandPaths),
                         [](const auto& info) { return std::string(info.param.first); });

struct Mismatch {
    const char* name;
    Command command;
    int answered;  // exchanges answered as expected before the wrong reply; -1: the greeting
    const char* wrongReply;
    // The last report the session must make after the wrong reply.
    const char* report;
};

void PrintTo(const Mismatch& mismatch, std::ostream* out) {
    *out << mismatch.name;
}

class MismatchTest : public AdminDialogueTest, public ::testing::WithParamInterface<Mismatch> {};

// The script stops after the wrong reply without closing, yet Run still returns true.
TEST_P(MismatchTest, ReportsOnceSendsNothingMoreAndLeavesTheConnectionOpen) {
    const Mismatch& mismatch = GetParam();
    const std::vector<Exchange> dialogue = Dialogue(mismatch.command);
    Script(server, dialogue, mismatch.answered, mismatch.wrongReply);

    ASSERT_TRUE(Run(mismatch.command));
    EXPECT_EQ(server.Failure(), "");
    ASSERT_FALSE(sink.events.empty());
    EXPECT_EQ(sink.events.back(), mismatch.report);
    // The wrong reply itself is the report just before the refusal.
    EXPECT_EQ(sink.events[sink.events.size() - 2], std::string("|||") + mismatch.wrongReply);
    // Nothing is sent after the wrong reply, and nothing closes the connection.
    EXPECT_FALSE(SessionInternals::IsBroken(*session));
    // The server is stopped before its received text is compared.
    server.Stop();
    std::string wire;
    // Every client line up to and including the one answered wrongly was sent. With -1, none was.
    for (int i = 0; i <= mismatch.answered; ++i) wire += dialogue[i].client.wire + "\r\n";
    EXPECT_EQ(server.Received(), wire);
}

const Command kAddAccount = {
    "AUSR",
    "bob",
    "pw2",
    {Secret(kPasswordBase64), Plain("QVVTUg=="), Plain("Ym9i"), Secret("cHcy")}};
const Command kEditAccount = {
    "EUSR",
    "bob",
    "pw2",
    {Secret(kPasswordBase64), Plain("RVVTUg=="), Plain("Ym9i"), Secret("cHcy")}};
const Command kTest = {"TEST", "", "", {}};
const Command kLogin = {"NONE", "", "", {Secret(kPasswordBase64), Plain("Tk9ORQ==")}};
// An unknown keyword still gets through ADMN and the password, and is refused at its own line,
// step 3.
const Command kUnknown = {"XXXX", "", "", {Secret(kPasswordBase64), Plain("WFhYWA==")}};

// `answered` counts from HELO. For kAddAccount, 0 is HELO, 1 ADMN, 2 the password, 3 the keyword,
// 4 the account name, 5 its password and 6 QUIT; for kTest, 0 is HELO and 1 QUIT. A wrong reply to
// the last command line draws a warning rather than kAccountRefused, and so does one to QUIT. A
// 250 where 334 is due, or a 251 where 250 is due, counts as wrong.
const Mismatch kMismatches[] = {
    {"Greeting", kAddAccount, -1, "421 busy", "ERR-無效的回應(伺服器名稱無法解析),期望的回應為220"},
    {"Helo", kAddAccount, 0, "550 who", "ERR-無效的回應(無法與伺服器建立連線),期望的回應為220"},
    {"TestHelo", kTest, 0, "251 hello", "ERR-無效的回應(無法與伺服器建立連線),期望的回應為220"},
    {"Admn", kAddAccount, 1, "500 no", kAccountRefused},
    {"Password", kAddAccount, 2, "535 wrong", kAccountRefused},
    {"UnknownKeyword", kUnknown, 3, "502 what", kAccountRefused},
    {"ChangeAdminPasswordKeyword",
     {"APWD", "new", "", {Secret(kPasswordBase64), Plain("QVBXRA=="), Secret("bmV3")}},
     3,
     "250 early",
     kAccountRefused},
    {"AddAccountKeyword", kAddAccount, 3, "550 no", kAccountRefused},
    {"AddAccountName", kAddAccount, 4, "550 exists", kAccountRefused},
    {"EditAccountKeyword", kEditAccount, 3, "550 no", kAccountRefused},
    {"EditAccountName", kEditAccount, 4, "550 unknown", kAccountRefused},
    {"DeleteAccountKeyword",
     {"DUSR", "bob", "", {Secret(kPasswordBase64), Plain("RFVTUg=="), Plain("Ym9i")}},
     3,
     "500 no",
     kAccountRefused},
    {"MailLogKeyword",
     {"VLOG", "a@b", "", {Secret(kPasswordBase64), Plain("VkxPRw=="), Plain("YUBi")}},
     3,
     "500 no",
     kAccountRefused},
    {"LoginCommandDone", kLogin, 3, "334 more?", "WARN無效的回應,期望的回應為250"},
    {"AddAccountDoneIsNot251", kAddAccount, 5, "251 close", "WARN無效的回應,期望的回應為250"},
    {"Quit", kAddAccount, 6, "500 stay", "WARN無效的回應！"},
    {"TestQuit", kTest, 1, "250 what", "WARN無效的回應！"},
};

INSTANTIATE_TEST_SUITE_P(States, MismatchTest, ::testing::ValuesIn(kMismatches),
                         [](const auto& info) { return std::string(info.param.name); });

// With 2 answered, the reply to the password line is the wrong one.
TEST_F(AdminDialogueTest, RefusedPasswordEmptiesTheStoredPassword) {
    Script(server, Dialogue(kAddAccount), 2, "535 wrong");
    ASSERT_TRUE(Run(kAddAccount));
    EXPECT_EQ(sink.events.back(), kAccountRefused);
    EXPECT_EQ(stored.Get(), "");
}

TEST_F(AdminDialogueTest, AcceptedLoginStoresThePasswordBeforeTheKeywordLine) {
    // The server accepts the password but then fails the login: the password stays stored.
    Script(server, Dialogue(kLogin), 3, "451 try later");
    // This placeholder remains if the keyword line is never reported.
    std::string storedWhenKeywordSent = "<keyword line not reported>";
    // Records the stored password at the moment the keyword line is reported. This shows it was
    // set before that line, not only by the end of the run.
    sink.onReport = [&](const std::string& text) {
        if (text == "Tk9ORQ==") storedWhenKeywordSent = stored.Get();
    };
    ASSERT_TRUE(Run(kLogin));
    EXPECT_EQ(storedWhenKeywordSent, kPassword);
    EXPECT_EQ(stored.Get(), kPassword);
    EXPECT_EQ(sink.events.back(), "WARN無效的回應,期望的回應為250");
}

struct Unsendable {
    const char* name;
    Command command;
    const char* password;
    const char* report;
};

void PrintTo(const Unsendable& value, std::ostream* out) {
    *out << value.name;
}

class UnsendableValueTest : public ::testing::TestWithParam<Unsendable> {};

TEST_P(UnsendableValueTest, StopsBeforeTheConnectNamingTheValue) {
    const Unsendable& value = GetParam();
    RecordingSink sink;
    const auto session = AdminSession::Create(&sink);
    // Nothing listens on the port: a connect attempt would add its own report.
    EXPECT_FALSE(session->Run("127.0.0.1", UnusedLoopbackPort(), value.password,
                              value.command.keyword, value.command.firstArg,
                              value.command.secondArg));
    // Exactly one report is expected: the value's own, with nothing from a connect attempt.
    EXPECT_EQ(sink.events, std::vector<std::string>{value.report});
}

// Each case breaks one value the command would send. EditedAccountPassword uses a lowercase
// keyword, and its account password is still checked.
const Unsendable kUnsendables[] = {
    {"AdminPassword",
     {"NONE", "", "", {}},
     "한국",
     "ERR-管理者密碼含有 Big5 無法表示的字元，無法傳送"},
    {"InvalidUtf8Password",
     {"QUSR", "", "", {}},
     "\xff",
     "ERR-管理者密碼含有 Big5 無法表示的字元，無法傳送"},
    {"Keyword", {"AUSé", "", "", {}}, "pw", "ERR-指令含有 Big5 無法表示的字元，無法傳送"},
    {"NewAdminPassword",
     {"APWD", "pässwörd", "", {}},
     "pw",
     "ERR-新管理者密碼含有 Big5 無法表示的字元，無法傳送"},
    {"AddedAccount", {"AUSR", "한", "ok", {}}, "pw", "ERR-帳號含有 Big5 無法表示的字元，無法傳送"},
    {"AddedAccountPassword",
     {"AUSR", "bob", "😀", {}},
     "pw",
     "ERR-帳號密碼含有 Big5 無法表示的字元，無法傳送"},
    {"EditedAccountPassword",
     {"eusr", "bob", "😀", {}},
     "pw",
     "ERR-帳號密碼含有 Big5 無法表示的字元，無法傳送"},
    {"DeletedAccount", {"DUSR", "é", "", {}}, "pw", "ERR-帳號含有 Big5 無法表示的字元，無法傳送"},
    {"Recipient",
     {"VLOG", "é@example.com", "", {}},
     "pw",
     "ERR-收件人地址含有 Big5 無法表示的字元，無法傳送"},
};

INSTANTIATE_TEST_SUITE_P(Values, UnsendableValueTest, ::testing::ValuesIn(kUnsendables),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(AdminDialogueTest, ValuesTheCommandDoesNotSendAreNotChecked) {
    // TEST sends no password and DUSR no second argument.
    const Command deleteAccount = {
        "DUSR", "bob", "😀", {Secret("cHc="), Plain("RFVTUg=="), Plain("Ym9i")}};
    // 100 lies past the dialogue, so every exchange is answered and the server closes.
    Script(server, Dialogue(deleteAccount), 100, "");
    ASSERT_TRUE(Run(deleteAccount, "pw"));
    EXPECT_EQ(sink.events.back(), "完成！");

    // A separate server and sink are used, since the fixture's server has already run its script.
    ScriptServer probeServer;
    Script(probeServer, Dialogue(kTest), 100, "");
    probeServer.Start();
    RecordingSink probeSink;
    const auto probe = AdminSession::Create(&probeSink);
    // The probe's password is one the AdminPassword case refuses. TEST sends no password, so the
    // probe still runs to completion.
    ASSERT_TRUE(probe->Run("127.0.0.1", probeServer.Port(), "한국", "TEST", "", ""));
    EXPECT_EQ(probeSink.events.back(), "完成！");
}

}  // namespace
}  // namespace pelorin::testing
