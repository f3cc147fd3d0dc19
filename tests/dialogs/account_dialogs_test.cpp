// AddAccountDialog, AccountPasswordDialog and ChangeAdminPasswordDialog on their real
// templates: the boxes that must be filled, the exact password comparison, the mismatch
// message and what the caller gets back; the account dialogs' password policy.

#include "dialog_harness.h"
#include "dialogs/account_password_dialog_win32.h"
#include "dialogs/add_account_dialog_win32.h"
#include "dialogs/change_admin_password_dialog_win32.h"
#include "dialogs/dialog_texts.h"
#include "resource_ids.h"

#include <gtest/gtest.h>

#include <string>

namespace pelorin::dialogs {
namespace {

using testing::Click;
using testing::ItemText;
using testing::SetItemText;

// The boxes of each dialog where a password is typed twice; nameBox is 0 where there is no
// account name. SentPassword is the value the caller hands to the server.
template <typename D>
struct Boxes;

template <>
struct Boxes<AddAccountDialog> {
    // kName is the base name of this dialog's screenshots; the mismatch test appends "_mismatch"
    // to it, giving for example "add_account_mismatch".
    static constexpr const char* kName = "add_account";
    static constexpr int nameBox = IDC_ADD_ACCOUNT_NAME;
    static constexpr int passwordBox = IDC_ADD_ACCOUNT_PASSWORD;
    static constexpr int confirmationBox = IDC_ADD_ACCOUNT_CONFIRM;
    static const std::string& SentPassword(const AddAccountDialog& d) { return d.password; }
    static const std::string& Name(const AddAccountDialog& d) { return d.accountName; }
};

template <>
struct Boxes<AccountPasswordDialog> {
    static constexpr const char* kName = "account_password";
    static constexpr int nameBox = IDC_ACCOUNT_PASSWORD_NAME;
    static constexpr int passwordBox = IDC_ACCOUNT_PASSWORD_NEW;
    static constexpr int confirmationBox = IDC_ACCOUNT_PASSWORD_CONFIRM;
    // The value handed on is read from confirmation. OK only closes on an exact match, so it
    // equals the password box, and the verbatim test checks it character for character.
    static const std::string& SentPassword(const AccountPasswordDialog& d) {
        return d.confirmation;
    }
    static const std::string& Name(const AccountPasswordDialog& d) { return d.accountName; }
};

template <>
struct Boxes<ChangeAdminPasswordDialog> {
    static constexpr const char* kName = "change_admin_password";
    // The tests read 0 as "no name box" through if (B::nameBox), so a real name-box id of 0 would
    // make them skip every name step.
    static constexpr int nameBox = 0;
    static constexpr int passwordBox = IDC_NEW_ADMIN_PASSWORD;
    static constexpr int confirmationBox = IDC_CONFIRM_ADMIN_PASSWORD;
    static const std::string& SentPassword(const ChangeAdminPasswordDialog& d) {
        return d.newPassword;
    }
    static const std::string& Name(const ChangeAdminPasswordDialog&) {
        // A function-local static gives a reference that stays valid after the call returns; the
        // tests only read it where nameBox is nonzero.
        static const std::string none;
        return none;
    }
};

template <typename D>
class PasswordPairDialogTest : public testing::OpenDialogTest<D> {
protected:
    using B = Boxes<D>;

    // Each call replaces the text of every box, so one case's entries never carry into the next.
    // Where there is no name box, name is dropped.
    void Type(const std::string& name, const std::string& password,
              const std::string& confirmation) {
        if (B::nameBox) SetItemText(this->dialog.Handle(), B::nameBox, name);
        SetItemText(this->dialog.Handle(), B::passwordBox, password);
        SetItemText(this->dialog.Handle(), B::confirmationBox, confirmation);
    }
    std::string Box(int id) const { return ItemText(this->dialog.Handle(), id); }
};

using PasswordPairDialogs =
    ::testing::Types<AddAccountDialog, AccountPasswordDialog, ChangeAdminPasswordDialog>;
// Every TYPED_TEST below runs once for each of the three dialog types in PasswordPairDialogs.
TYPED_TEST_SUITE(PasswordPairDialogTest, PasswordPairDialogs);

TYPED_TEST(PasswordPairDialogTest, OpensEmptyCentredOverItsOwnerWithFocusOnOK) {
    const HWND d = this->dialog.Handle();
    EXPECT_EQ(testing::FocusedControl(d), ::GetDlgItem(d, IDOK));
    EXPECT_TRUE(testing::CentredOver(d, this->owner.Handle()));
    if (TestFixture::B::nameBox) {
        EXPECT_EQ(this->Box(TestFixture::B::nameBox), "");
    }
    EXPECT_EQ(this->Box(TestFixture::B::passwordBox), "");
    EXPECT_EQ(this->Box(TestFixture::B::confirmationBox), "");
    EXPECT_FALSE(testing::SaveScreenshot(testing::kScreenshotFolder, TestFixture::B::kName).empty());
}

// With every box empty and OK focused, Enter is refused without a message box: the dialog neither
// ends nor hides.
TYPED_TEST(PasswordPairDialogTest, EnterRightAfterOpeningDoesNothing) {
    testing::PressKey(this->dialog.Handle(), VK_RETURN);
    EXPECT_FALSE(this->dialog.EndedWith().has_value());
    EXPECT_TRUE(this->watcher.Seen().empty());
    EXPECT_TRUE(::IsWindowVisible(this->dialog.Handle()));
}

TYPED_TEST(PasswordPairDialogTest, AnEmptyEntryKeepsTheDialogOpenSilentlyWithTheTextKept) {
    using B = typename TestFixture::B;
    struct Entries {
        const char* name;
        const char* password;
        const char* confirmation;
    };
    const Entries cases[] = {
        {"", "pw", "pw"}, {"user", "", "pw"}, {"user", "pw", ""}, {"user", "", ""}};
    for (const Entries& c : cases) {
        // Without a name box the first case leaves two equal passwords, which would close the
        // dialog with OK as the verbatim test shows, so it is skipped.
        if (!B::nameBox && c.name[0] == '\0') continue;  // no name box to leave empty
        SCOPED_TRACE(std::string(c.name) + "/" + c.password + "/" + c.confirmation);
        this->Type(c.name, c.password, c.confirmation);
        Click(this->dialog.Handle(), IDOK);
        // Each refusal must be silent: no message box, no end code, and every box keeps exactly
        // what was typed.
        EXPECT_FALSE(this->dialog.EndedWith().has_value());
        EXPECT_TRUE(this->watcher.Seen().empty());
        if (B::nameBox) {
            EXPECT_EQ(this->Box(B::nameBox), c.name);
        }
        EXPECT_EQ(this->Box(B::passwordBox), c.password);
        EXPECT_EQ(this->Box(B::confirmationBox), c.confirmation);
    }
}

// "Secret" and "secret" differ only in the case of one letter; the mismatch shows the comparison
// is exact, not case-folded.
TYPED_TEST(PasswordPairDialogTest, PasswordsDifferingOnlyInCaseAreAMismatch) {
    using B = typename TestFixture::B;
    const HWND d = this->dialog.Handle();
    this->watcher.ScreenshotNextAs(std::string(B::kName) + "_mismatch");
    this->Type("alice", "Secret", "secret");
    Click(d, IDOK);

    // ASSERT ends the test here when the count is not 1, before Seen()[0] is read.
    ASSERT_EQ(this->watcher.Seen().size(), 1u);
    const testing::SeenMessageBox& box = this->watcher.Seen()[0];
    EXPECT_EQ(box.text, kPasswordMismatchText);
    EXPECT_EQ(box.caption, kPasswordMismatchCaption);
    EXPECT_EQ(box.owner, d);
    // IDI_HAND is the system stop icon; the mismatch box must show it with a single OK button.
    EXPECT_EQ(box.icon, ::LoadIconW(nullptr, IDI_HAND));
    EXPECT_EQ(box.buttons, std::vector<int>{IDOK});

    EXPECT_FALSE(this->dialog.EndedWith().has_value());
    if (B::nameBox) {
        EXPECT_EQ(this->Box(B::nameBox), "alice");
    }
    // After a mismatch both password boxes are cleared so both are typed again, while the name box
    // keeps "alice".
    EXPECT_EQ(this->Box(B::passwordBox), "");
    EXPECT_EQ(this->Box(B::confirmationBox), "");

    // Both password boxes are empty now, so OK again at once is refused silently.
    this->watcher.Forget();
    // Forget cleared the recorded boxes, so an empty list below comes from this second click
    // alone.
    Click(d, IDOK);
    EXPECT_TRUE(this->watcher.Seen().empty());
    EXPECT_FALSE(this->dialog.EndedWith().has_value());
}

TYPED_TEST(PasswordPairDialogTest, EqualPasswordsCloseWithOKAndTheTextsVerbatim) {
    using B = typename TestFixture::B;
    // Spaces at both ends and non-ASCII characters: name and password must come back unchanged, so
    // nothing trims or drops characters on the way to the caller.
    this->Type(" bob ", " Pa ss 密碼 ", " Pa ss 密碼 ");
    Click(this->dialog.Handle(), IDOK);
    EXPECT_TRUE(this->watcher.Seen().empty());
    EXPECT_EQ(this->dialog.EndedWith(), IDOK);
    if (B::nameBox) {
        EXPECT_EQ(B::Name(this->dialog), " bob ");
    }
    EXPECT_EQ(B::SentPassword(this->dialog), " Pa ss 密碼 ");
}

TYPED_TEST(PasswordPairDialogTest, CancelAndEscEndWithCancel) {
    this->Type("user", "pw", "pw");
    // Esc ends with IDCANCEL even when the entries would pass, so filled boxes never turn Esc into
    // OK.
    testing::PressKey(this->dialog.Handle(), VK_ESCAPE);
    EXPECT_EQ(this->dialog.EndedWith(), IDCANCEL);
}


// With a password policy on, the account dialogs hold the password to it after their own
// checks; the refusal names the rule and is handled as a mismatch is.
template <typename D>
class PolicyDialogTest : public PasswordPairDialogTest<D> {
protected:
    // SetUp is overridden so the policy fields are set on the dialog object before Open runs. With
    // minLength 8, "Ab1-xyz" (7 characters) is too short while "Garden 7x" (9) is long enough.
    void SetUp() override {
        this->dialog.passwordPolicy.enabled = true;
        this->dialog.passwordPolicy.minLength = 8;
        this->dialog.passwordPolicy.needsSymbol = true;
        this->Open();
    }
};

using AccountDialogs = ::testing::Types<AddAccountDialog, AccountPasswordDialog>;
// Only the two account dialogs; ChangeAdminPasswordDialog is left out of the policy tests.
TYPED_TEST_SUITE(PolicyDialogTest, AccountDialogs);

TYPED_TEST(PolicyDialogTest, APasswordThePolicyRefusesNamesTheRuleAndIsTypedAgain) {
    using B = typename TestFixture::B;
    const HWND d = this->dialog.Handle();
    struct Case {
        const char* password;
        const char* text;
    };
    // Each password breaks one rule. "x-ALICE-9y" meets length, both cases, digit and symbol but
    // holds the account name in capitals, so the name rule ignores case.
    const Case cases[] = {
        {"Ab1-xyz", "密碼至少要有 8 個字元，請重新輸入！"},
        {"AB1-XYZW", "密碼必須含有小寫英文字母，請重新輸入！"},
        {"ab1-xyzw", "密碼必須含有大寫英文字母，請重新輸入！"},
        {"Abc-xyzw", "密碼必須含有數字，請重新輸入！"},
        {"Ab12xyzw", "密碼必須含有符號，請重新輸入！"},
        {"x-ALICE-9y", "密碼不可含有帳號名稱，請重新輸入！"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.password);
        this->watcher.Forget();
        // Only the first, too-short case is saved as a screenshot.
        if (std::string(c.password) == "Ab1-xyz") {
            this->watcher.ScreenshotNextAs(std::string(B::kName) + "_policy_refused");
        }
        // The focus is moved to OK before the click, so the last check shows the refusal leaves it
        // there rather than moving it into a box.
        this->Type("alice", c.password, c.password);
        ::SendMessageW(d, WM_NEXTDLGCTL, reinterpret_cast<WPARAM>(::GetDlgItem(d, IDOK)), TRUE);
        Click(d, IDOK);

        ASSERT_EQ(this->watcher.Seen().size(), 1u);
        const testing::SeenMessageBox& box = this->watcher.Seen()[0];
        EXPECT_EQ(box.text, c.text);
        // The caption is the same for every rule; only the text names the rule broken.
        EXPECT_EQ(box.caption, "密碼不符合原則");
        EXPECT_EQ(box.owner, d);
        EXPECT_EQ(box.icon, ::LoadIconW(nullptr, IDI_HAND));
        EXPECT_EQ(box.buttons, std::vector<int>{IDOK});
        EXPECT_FALSE(this->dialog.EndedWith().has_value());
        // Both account dialogs have a name box, so it is checked without the nameBox guard.
        EXPECT_EQ(this->Box(B::nameBox), "alice");
        EXPECT_EQ(this->Box(B::passwordBox), "");
        EXPECT_EQ(this->Box(B::confirmationBox), "");
        // As after a mismatch: the focus stays where OK was pressed.
        EXPECT_EQ(testing::FocusedControl(d), ::GetDlgItem(d, IDOK));
    }
}

TYPED_TEST(PolicyDialogTest, TheDialogsOwnChecksComeFirstAndAPassingPasswordIsSent) {
    using B = typename TestFixture::B;
    const HWND d = this->dialog.Handle();
    // Too short as well, but a mismatch is what the dialog reports.
    this->Type("alice", "a", "b");
    // "a" and "b" break the length rule too, yet the mismatch text is shown, so the equality check
    // runs before the policy.
    Click(d, IDOK);
    ASSERT_EQ(this->watcher.Seen().size(), 1u);
    EXPECT_EQ(this->watcher.Seen()[0].text, kPasswordMismatchText);
    // An empty name is still refused silently, before the policy looks at the name.
    this->watcher.Forget();
    // "x" breaks the policy, yet no box appears: the empty-name refusal comes first.
    this->Type("", "x", "x");
    Click(d, IDOK);
    EXPECT_TRUE(this->watcher.Seen().empty());

    // "Garden 7x" holds no punctuation, only a space besides letters and a digit. Since it passes
    // with needsSymbol on, the space counts as a symbol.
    this->Type("alice", "Garden 7x", "Garden 7x");
    Click(d, IDOK);
    EXPECT_TRUE(this->watcher.Seen().empty());
    EXPECT_EQ(this->dialog.EndedWith(), IDOK);
    EXPECT_EQ(B::SentPassword(this->dialog), "Garden 7x");
}

}  // namespace
}  // namespace pelorin::dialogs
