// PasswordPolicyDialog on its real template: the rules in and out, the bounds of the minimum
// length, and the sample the generator makes.

#include "dialog_harness.h"
#include "dialogs/dialog_texts.h"
#include "dialogs/password_policy_dialog_win32.h"
#include "resource_ids.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>

namespace pelorin::dialogs {
namespace {

using testing::Click;
using testing::ItemText;
using testing::SetItemText;

// SetUp is left empty so that each test can fill dialog.policy or dialog.random before it calls
// Open itself. D and Checked only read the live dialog.
class PasswordPolicyDialogTest : public testing::OpenDialogTest<PasswordPolicyDialog> {
protected:
    void SetUp() override {}
    HWND D() const { return dialog.Handle(); }
    bool Checked(int id) const { return ::IsDlgButtonChecked(D(), id) == BST_CHECKED; }
};

TEST_F(PasswordPolicyDialogTest, ShowsTheRulesAndOKReadsThemAsChanged) {
    // The values are set before Open, so it is the dialog's own initialisation that puts them into
    // the controls. Fields left unset keep their PasswordPolicy defaults, which the checks below
    // expect to be shown ticked.
    dialog.policy.enabled = false;
    dialog.policy.minLength = 12;
    dialog.policy.needsUpper = false;
    dialog.policy.needsSymbol = true;
    Open();
    EXPECT_FALSE(testing::SaveScreenshot(testing::kScreenshotFolder, "password_policy").empty());
    EXPECT_EQ(testing::FocusedControl(D()), ::GetDlgItem(D(), IDC_POLICY_ENABLED));
    EXPECT_FALSE(Checked(IDC_POLICY_ENABLED));
    EXPECT_EQ(ItemText(D(), IDC_POLICY_MIN_LENGTH), "12");
    EXPECT_TRUE(Checked(IDC_POLICY_LOWER));
    EXPECT_FALSE(Checked(IDC_POLICY_UPPER));
    EXPECT_TRUE(Checked(IDC_POLICY_DIGIT));
    EXPECT_TRUE(Checked(IDC_POLICY_SYMBOL));
    EXPECT_TRUE(Checked(IDC_POLICY_NO_ACCOUNT_NAME));
    EXPECT_EQ(ItemText(D(), IDC_POLICY_SAMPLE), "");
    // The sample box only displays generated text and must not be editable.
    EXPECT_TRUE(::GetWindowLongW(::GetDlgItem(D(), IDC_POLICY_SAMPLE), GWL_STYLE) & ES_READONLY);
    // Drawn as the console's buttons.
    for (const int id : {IDC_POLICY_GENERATE, IDOK, IDCANCEL}) {
        EXPECT_EQ(::GetWindowLongW(::GetDlgItem(D(), id), GWL_STYLE) & BS_TYPEMASK, BS_OWNERDRAW)
            << id;
    }

    // Each click toggles one box: enabled goes on, upper goes on, digit goes off and
    // no-account-name goes off. Lower and symbol keep their opening state, which matches the
    // expectations after OK.
    for (const int id :
         {IDC_POLICY_ENABLED, IDC_POLICY_UPPER, IDC_POLICY_DIGIT, IDC_POLICY_NO_ACCOUNT_NAME}) {
        Click(D(), id);
    }
    // The upper bound is given with blanks around it, and it must still be read as 64.
    SetItemText(D(), IDC_POLICY_MIN_LENGTH, " 64 ");
    testing::PressKey(D(), VK_RETURN);
    // No message box may appear, so the length was accepted and OK closed the dialog.
    EXPECT_TRUE(watcher.Seen().empty());
    EXPECT_EQ(dialog.EndedWith(), IDOK);
    EXPECT_TRUE(dialog.policy.enabled);
    EXPECT_EQ(dialog.policy.minLength, 64u);
    EXPECT_TRUE(dialog.policy.needsLower);
    EXPECT_TRUE(dialog.policy.needsUpper);
    EXPECT_FALSE(dialog.policy.needsDigit);
    EXPECT_TRUE(dialog.policy.needsSymbol);
    EXPECT_FALSE(dialog.policy.refusesAccountName);
}

TEST_F(PasswordPolicyDialogTest, ALengthOutsideItsBoundsIsRefusedWithTheBoxSelected) {
    Open();
    // Kept so the test can show that each refused length leaves the policy as it was.
    const PasswordPolicy before = dialog.policy;
    // The cases are below 1, above 64, negative, empty, trailing junk, and beyond the 32-bit
    // range.
    for (const std::string typed : {"0", "65", "-3", "", "8x", "99999999999"}) {
        SCOPED_TRACE("length \"" + typed + "\"");
        // Toggling enabled on each round gives OK a change to take. An unchanged policy afterwards
        // therefore proves the refusal, not just a lack of edits.
        Click(D(), IDC_POLICY_ENABLED);
        SetItemText(D(), IDC_POLICY_MIN_LENGTH, typed);
        // Both the OK step and the sample read the length.
        for (const int button : {IDOK, IDC_POLICY_GENERATE}) {
            ::SendMessageW(D(), WM_NEXTDLGCTL, reinterpret_cast<WPARAM>(::GetDlgItem(D(), button)),
                           TRUE);
            watcher.Forget();
            Click(D(), button);

            ASSERT_EQ(watcher.Seen().size(), 1u);
            const testing::SeenMessageBox& box = watcher.Seen()[0];
            EXPECT_EQ(box.text, "最短長度必須是 1 到 64 的整數。");
            EXPECT_EQ(box.caption, kApplicationTitle);
            EXPECT_EQ(box.icon, ::LoadIconW(nullptr, IDI_EXCLAMATION));
            EXPECT_FALSE(dialog.EndedWith().has_value());
            const HWND lengthBox = ::GetDlgItem(D(), IDC_POLICY_MIN_LENGTH);
            EXPECT_EQ(testing::FocusedControl(D()), lengthBox);
            // If EM_GETSEL wrote nothing, these starting values would fail both checks below.
            DWORD start = 1, end = 0;
            ::SendMessageW(lengthBox, EM_GETSEL, reinterpret_cast<WPARAM>(&start),
                           reinterpret_cast<LPARAM>(&end));
            EXPECT_EQ(start, 0u);
            // The whole text is selected, so the next keystroke replaces the refused length.
            EXPECT_EQ(end, static_cast<DWORD>(::GetWindowTextLengthW(lengthBox)));
            EXPECT_EQ(ItemText(D(), IDC_POLICY_SAMPLE), "");
        }
        EXPECT_EQ(dialog.policy.enabled, before.enabled);
        EXPECT_EQ(dialog.policy.minLength, before.minLength);
    }
}

TEST_F(PasswordPolicyDialogTest, TheSampleFollowsTheRulesAsTickedEvenWithThePolicyOff) {
    Open();
    ASSERT_FALSE(Checked(IDC_POLICY_ENABLED));
    Click(D(), IDC_POLICY_SYMBOL);
    SetItemText(D(), IDC_POLICY_MIN_LENGTH, "30");
    // These are the rules the boxes hold after the clicks above, with enabled set even though its
    // box stays unticked.
    PasswordPolicy typed;
    typed.enabled = true;
    typed.minLength = 30;
    typed.needsSymbol = true;

    Click(D(), IDC_POLICY_GENERATE);
    const std::string first = ItemText(D(), IDC_POLICY_SAMPLE);
    EXPECT_EQ(first.size(), 30u);
    EXPECT_EQ(CheckPassword(typed, "", first), PolicyRule::kNone) << first;
    Click(D(), IDC_POLICY_GENERATE);
    // Two 30-character draws from the random source are not expected to match.
    EXPECT_NE(ItemText(D(), IDC_POLICY_SAMPLE), first) << "drawn anew from the secure source";

    // Below the generator's own floor, the sample keeps to the floor.
    SetItemText(D(), IDC_POLICY_MIN_LENGTH, "4");
    Click(D(), IDC_POLICY_GENERATE);
    // A typed length of 4 still gives a 16-character sample.
    EXPECT_EQ(ItemText(D(), IDC_POLICY_SAMPLE).size(), 16u);
    EXPECT_TRUE(watcher.Seen().empty());
    EXPECT_FALSE(dialog.EndedWith().has_value());
    // Generating a sample must not write the ticked boxes back into the policy.
    EXPECT_FALSE(dialog.policy.needsSymbol) << "a sample changes no rule before OK";
}

TEST_F(PasswordPolicyDialogTest, ASourceThatFailsGivesNoSampleAndSaysWhy) {
    // Every draw throws. The message box below must show the exception's text after the fixed
    // line, and the sample must stay empty.
    dialog.random = []() -> std::uint32_t { throw std::runtime_error("no entropy"); };
    Open();
    // The sample is cleared first, so an empty box afterwards shows that nothing was written.
    SetItemText(D(), IDC_POLICY_SAMPLE, "");
    Click(D(), IDC_POLICY_GENERATE);
    ASSERT_EQ(watcher.Seen().size(), 1u);
    EXPECT_EQ(watcher.Seen()[0].text, "無法取得系統的安全亂數，沒有產生範例密碼：\nno entropy");
    EXPECT_EQ(ItemText(D(), IDC_POLICY_SAMPLE), "");
    EXPECT_FALSE(dialog.EndedWith().has_value());
}

TEST_F(PasswordPolicyDialogTest, EnterPressesTheButtonTabbedTo) {
    Open();
    // Tab walks the boxes as they stand on the dialog, then the buttons.
    const int order[] = {IDC_POLICY_MIN_LENGTH, IDC_POLICY_LOWER,   IDC_POLICY_UPPER,
                         IDC_POLICY_DIGIT,      IDC_POLICY_SYMBOL,  IDC_POLICY_NO_ACCOUNT_NAME,
                         IDC_POLICY_SAMPLE,     IDC_POLICY_GENERATE};
    // The walk starts from the enabled box, which holds the focus on opening, and the click ticks
    // it so there is a change for Cancel to discard.
    Click(D(), IDC_POLICY_ENABLED);
    for (const int id : order) {
        testing::PressKey(D(), VK_TAB);
        ASSERT_EQ(testing::FocusedControl(D()), ::GetDlgItem(D(), id)) << id;
    }
    testing::PressKey(D(), VK_RETURN);
    EXPECT_FALSE(dialog.EndedWith().has_value()) << "Enter on 產生範例 makes a sample";
    // A 16-character sample under the opening rules shows that Enter pressed the generate button
    // rather than OK.
    EXPECT_EQ(ItemText(D(), IDC_POLICY_SAMPLE).size(), 16u);

    // Enter on 取消 after a change: nothing is taken.
    testing::PressKey(D(), VK_TAB);
    // Two Tabs from the generate button pass OK and reach Cancel.
    testing::PressKey(D(), VK_TAB);
    ASSERT_EQ(testing::FocusedControl(D()), ::GetDlgItem(D(), IDCANCEL));
    testing::PressKey(D(), VK_RETURN);
    EXPECT_EQ(dialog.EndedWith(), IDCANCEL);
    // The tick from the click above is not taken.
    EXPECT_FALSE(dialog.policy.enabled);
}

}  // namespace
}  // namespace pelorin::dialogs
