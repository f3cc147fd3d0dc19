// The password policy reached from the console's system menu: what its OK stores under the
// settings key, and that the account dialogs the buttons open hold passwords to it.

#include "accounts/password_policy_settings.h"
#include "console/console_dialog_win32.h"
#include "console/password_policy_store_win32.h"
#include "console_test_support.h"
#include "resources/resource_ids.h"
#include "win/text.h"

#include <gtest/gtest.h>

#include <windows.h>

#include <memory>
#include <string>

namespace pelorin {
namespace {

using testing::AnswerDialogs;
using testing::PrivateSettingsKey;
using testing::PumpMessages;

// The caption by which AnswerDialogs recognises the policy dialog.
constexpr wchar_t kPolicyCaption[] = L"密碼原則";

// Reads into a fixed 128-character buffer, so longer text would be cut; the boxes read here hold
// far less.
std::string BoxText(HWND dialog, int id) {
    wchar_t text[128] = {};
    ::GetDlgItemTextW(dialog, id, text, 128);
    return win::Narrow(text);
}

// Keys as the keyboard sends them to the control of `dialog` with the focus.
HWND Focus(HWND dialog) {
    // Keys are posted to the focused control only, so the dialog is brought forward first and its
    // queue drained to let the focus settle before it is read.
    if (::GetForegroundWindow() != dialog) ::SetForegroundWindow(dialog);
    PumpMessages(dialog);
    const HWND focus = ::GetFocus();
    // When the focus lies in another window, the keys go to the dialog itself.
    return focus && ::GetAncestor(focus, GA_ROOT) == dialog ? focus : dialog;
}
// Alt and a letter: the control whose access key it is.
void AccessKey(HWND dialog, wchar_t letter) {
    ::PostMessageW(Focus(dialog), WM_SYSCHAR, letter, 0x20000001);
    // The lParam 0x20000001 has the context bit that marks Alt as held and a repeat count of 1.
    // Pumping at once lets the dialog move to that letter's control before the next key is sent.
    PumpMessages(dialog);
}
void PressKey(HWND dialog, WPARAM key) {
    // The key-down carries a repeat count of 1. The key-up also sets the previous-state and
    // transition bits, as a real release does.
    const HWND focus = Focus(dialog);
    ::PostMessageW(focus, WM_KEYDOWN, key, 1);
    ::PostMessageW(focus, WM_KEYUP, key, static_cast<LPARAM>(0xC0000001));
    PumpMessages(dialog);
}
void Type(HWND dialog, const std::string& utf8) {
    const HWND focus = Focus(dialog);
    // Each UTF-16 unit of the widened text is posted as its own WM_CHAR, as typing would send it.
    for (const wchar_t c : win::Widen(utf8)) ::PostMessageW(focus, WM_CHAR, c, 1);
    PumpMessages(dialog);
}

class PasswordPolicyCommandTest : public ::testing::Test {
protected:
    // The process id in the key name gives every test process its own settings key; the store is
    // bound to that key's path.
    PasswordPolicyCommandTest()
        : key("PelorinPolicyTest-" + std::to_string(::GetCurrentProcessId())), store(key.Path()) {}

    void Open() {
        // A new console reads the store as it stands, which lets the second half of the keyboard
        // test see what the first half stored.
        console = std::make_unique<ConsoleDialog>(store);
        ASSERT_TRUE(console->CreateModeless(nullptr));
        ::ShowWindow(W(), SW_SHOW);
        PumpMessages();
    }
    HWND W() const { return console->Handle(); }

    PrivateSettingsKey key;
    SettingsStore store;
    std::unique_ptr<ConsoleDialog> console;
};

TEST_F(PasswordPolicyCommandTest, TheStoreKeepsThePolicyBesideTheOtherSettingsAndFallsBack) {
    // Older settings are written first, so that the test can show that storing the policy leaves
    // them as they were.
    store.WriteString("SMTP", "mail.example");
    store.WriteNumber("Interval", 60);
    EXPECT_FALSE(ReadStoredPasswordPolicy(store).enabled) << "off with nothing stored";

    PasswordPolicy written;
    written.enabled = true;
    written.minLength = 12;
    written.needsSymbol = true;
    // The policy goes under its own PasswordPolicy subkey, with each switch stored as the number 1
    // when on.
    StorePasswordPolicy(store, written);
    EXPECT_EQ(store.Number("PasswordPolicy", "Enabled"), 1);
    EXPECT_EQ(store.Number("PasswordPolicy", "MinLength"), 12);
    const PasswordPolicy read = ReadStoredPasswordPolicy(store);
    EXPECT_TRUE(read.enabled);
    EXPECT_EQ(read.minLength, 12u);
    EXPECT_TRUE(read.needsSymbol);
    // The settings of old stay as they were.
    EXPECT_EQ(key.String("SMTP"), L"mail.example");
    EXPECT_EQ(key.Number("Interval"), 60);
    EXPECT_EQ(store.Read().monitorInterval, 60);

    // Set by hand: a length of another type or beyond its bound reads as the default.
    store.WriteValue({"PasswordPolicy", "MinLength", std::string("12"), 0});
    EXPECT_EQ(ReadStoredPasswordPolicy(store).minLength, 10u);
    store.WriteValue({"PasswordPolicy", "MinLength", std::nullopt, 1000});
    EXPECT_EQ(ReadStoredPasswordPolicy(store).minLength, 10u);
    EXPECT_TRUE(ReadStoredPasswordPolicy(store).enabled);
}

TEST_F(PasswordPolicyCommandTest, SetFromTheSystemMenuByKeyboardItIsStoredAndHeldToByAddAccount) {
    Open();
    // A console with nothing stored starts with the policy off.
    EXPECT_FALSE(console->Commands().PasswordPolicyInForce().enabled);

    std::string shownLength;
    std::string sample;
    const std::size_t answered =
        AnswerDialogs({{kPolicyCaption,
                        [&](HWND dialog) {
                            // The length box is read before any key is sent and shows the default
                            // of 10.
                            shownLength = BoxText(dialog, IDC_POLICY_MIN_LENGTH);
                            AccessKey(dialog, L'e');  // on
                            AccessKey(dialog, L's');  // symbols
                            AccessKey(dialog, L'm');  // the length, selected
                            Type(dialog, "12");
                            // Alt+G fills the sample box, which is read next and later checked
                            // against the policy just entered.
                            AccessKey(dialog, L'g');
                            sample = BoxText(dialog, IDC_POLICY_SAMPLE);
                            // Enter ends the dialog with the OK that stores the policy, as the
                            // store reads below show.
                            PressKey(dialog, VK_RETURN);
                        }}},
                      [&] { ::SendMessageW(W(), WM_SYSCOMMAND, IDM_PASSWORD_POLICY, 0); });
    // Exactly one dialog with that caption was answered.
    ASSERT_EQ(answered, 1u);
    EXPECT_EQ(shownLength, "10");

    PasswordPolicy expected;
    expected.enabled = true;
    expected.minLength = 12;
    expected.needsSymbol = true;
    // The sample is 16 characters long and passes CheckPassword under the new policy of length 12
    // with a symbol.
    EXPECT_EQ(sample.size(), 16u);
    EXPECT_EQ(CheckPassword(expected, "", sample), PolicyRule::kNone) << sample;
    EXPECT_EQ(store.Number("PasswordPolicy", "Enabled"), 1);
    EXPECT_EQ(store.Number("PasswordPolicy", "MinLength"), 12);
    EXPECT_EQ(store.Number("PasswordPolicy", "Symbol"), 1);
    EXPECT_TRUE(console->Commands().PasswordPolicyInForce().enabled);
    // No pane entry contains the sample, so the generated password never reaches the log.
    for (const auto& entry : console->Pane().Model().Entries()) {
        EXPECT_EQ(entry.text.find(sample), std::string::npos) << "the sample stays in its box";
    }

    // A console started on these settings has the policy in force, and 新增 holds to it:
    // nothing is sent for a password it refuses.
    console.reset();
    Open();
    EXPECT_EQ(console->Commands().PasswordPolicyInForce().minLength, 12u);
    console->Commands().RememberAdminPassword("adminpw");
    std::string refusal;
    // Three dialogs in turn: the account form submitted with a nine-character password, the
    // message box refusing it, and the form again, this time cancelled.
    const std::size_t addAnswered = AnswerDialogs(
        {{L"新增帳號",
          [](HWND dialog) {
              ::SetDlgItemTextW(dialog, IDC_ADD_ACCOUNT_NAME, L"mary");
              ::SetDlgItemTextW(dialog, IDC_ADD_ACCOUNT_PASSWORD, L"Pa55-word");
              ::SetDlgItemTextW(dialog, IDC_ADD_ACCOUNT_CONFIRM, L"Pa55-word");
              ::PostMessageW(dialog, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), 0);
          }},
         {L"密碼不符合原則",
          [&](HWND box) {
              // 0xFFFF is the id that the standard message box gives its text control.
              refusal = BoxText(box, 0xFFFF);
              ::PostMessageW(box, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), 0);
          }},
         {L"新增帳號",
          [](HWND dialog) {
              ::PostMessageW(dialog, WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED), 0);
          }}},
        [&] {
            ::SendMessageW(W(), WM_COMMAND, MAKEWPARAM(IDC_ADD_ACCOUNT, BN_CLICKED),
                           reinterpret_cast<LPARAM>(::GetDlgItem(W(), IDC_ADD_ACCOUNT)));
        });
    EXPECT_EQ(addAnswered, 3u);
    // The refusal names the length of 12 taken from the stored policy.
    EXPECT_EQ(refusal, "密碼至少要有 12 個字元，請重新輸入！");
    // No session exists after the cancel, so nothing was sent for the refused password.
    EXPECT_EQ(console->Commands().Session(), nullptr);
}

}  // namespace
}  // namespace pelorin
