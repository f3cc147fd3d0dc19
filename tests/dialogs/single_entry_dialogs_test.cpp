// DeleteAccountDialog, AdminPasswordDialog and SendLogDialog (one box that must not be
// empty), the AboutBox, and one real modal run.

#include "dialog_harness.h"
#include "dialogs/about_box_win32.h"
#include "dialogs/add_account_dialog_win32.h"
#include "dialogs/admin_password_dialog_win32.h"
#include "dialogs/delete_account_dialog_win32.h"
#include "dialogs/send_log_dialog_win32.h"
#include "resource_ids.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

namespace pelorin::dialogs {
namespace {

using testing::Click;
using testing::ItemText;
using testing::OwnerWindow;
using testing::SetItemText;

// Entry gives, for each dialog, its screenshot name, the id of its one edit box and the member
// that receives the text on OK. Only the specialisations are defined, so a listed type without one
// does not compile.
template <typename D>
struct Entry;

template <>
struct Entry<DeleteAccountDialog> {
    static constexpr const char* kName = "delete_account";
    static constexpr int box = IDC_DELETE_ACCOUNT_NAME;
    static std::string& Value(DeleteAccountDialog& d) { return d.accountName; }
};

template <>
struct Entry<AdminPasswordDialog> {
    static constexpr const char* kName = "admin_password";
    static constexpr int box = IDC_ADMIN_PASSWORD;
    static std::string& Value(AdminPasswordDialog& d) { return d.password; }
};

template <>
struct Entry<SendLogDialog> {
    static constexpr const char* kName = "send_log";
    static constexpr int box = IDC_SEND_LOG_RECIPIENT;
    static std::string& Value(SendLogDialog& d) { return d.recipientAddress; }
};

// The base opens the dialog during set-up, so every test starts on an open window, reached through
// this-> because the base is a dependent type.
template <typename D>
class SingleEntryDialogTest : public testing::OpenDialogTest<D> {
protected:
    using E = Entry<D>;
};

using SingleEntryDialogs =
    ::testing::Types<DeleteAccountDialog, AdminPasswordDialog, SendLogDialog>;
// Each typed test runs once for each of the three dialogs.
TYPED_TEST_SUITE(SingleEntryDialogTest, SingleEntryDialogs);

TYPED_TEST(SingleEntryDialogTest, OpensEmptyCentredWithFocusOnOKAndEnterDoesNothing) {
    const HWND d = this->dialog.Handle();
    EXPECT_EQ(testing::FocusedControl(d), ::GetDlgItem(d, IDOK));
    EXPECT_TRUE(testing::CentredOver(d, this->owner.Handle()));
    // The box opens empty even though OK has focus.
    EXPECT_EQ(ItemText(d, TestFixture::E::box), "");
    EXPECT_FALSE(testing::SaveScreenshot(testing::kScreenshotFolder, TestFixture::E::kName).empty());

    // Enter with the box empty neither ends the dialog nor shows a message box.
    testing::PressKey(d, VK_RETURN);
    EXPECT_FALSE(this->dialog.EndedWith().has_value());
    EXPECT_TRUE(this->watcher.Seen().empty());
}

TYPED_TEST(SingleEntryDialogTest, AnEmptyBoxIsRefusedAndBlanksAreHandedOverUnchanged) {
    using E = typename TestFixture::E;
    const HWND d = this->dialog.Handle();
    Click(d, IDOK);
    EXPECT_FALSE(this->dialog.EndedWith().has_value());

    // Two blanks count as filled: they pass the check and are handed over without trimming.
    SetItemText(d, E::box, "  ");
    Click(d, IDOK);
    EXPECT_EQ(this->dialog.EndedWith(), IDOK);
    EXPECT_EQ(E::Value(this->dialog), "  ");
    EXPECT_TRUE(this->watcher.Seen().empty());
}

TYPED_TEST(SingleEntryDialogTest, EnterInTheFilledBoxClosesWithOK) {
    using E = typename TestFixture::E;
    const HWND d = this->dialog.Handle();
    ::SendMessageW(d, WM_NEXTDLGCTL, reinterpret_cast<WPARAM>(::GetDlgItem(d, E::box)), TRUE);
    SetItemText(d, E::box, "管理員@example");
    testing::PressKey(d, VK_RETURN);
    EXPECT_EQ(this->dialog.EndedWith(), IDOK);
    EXPECT_EQ(E::Value(this->dialog), "管理員@example");
}

TYPED_TEST(SingleEntryDialogTest, AltOPressesOK) {
    using E = typename TestFixture::E;
    const HWND d = this->dialog.Handle();
    SetItemText(d, E::box, "x");
    ::PostMessageW(d, WM_SYSCHAR, L'o', 1 << 29);
    testing::PumpMessages(d);
    EXPECT_EQ(this->dialog.EndedWith(), IDOK);
    EXPECT_EQ(E::Value(this->dialog), "x");
}

TYPED_TEST(SingleEntryDialogTest, AltCAndTheCloseBoxCancelAndHandNothingOver) {
    using E = typename TestFixture::E;
    SetItemText(this->dialog.Handle(), E::box, "x");
    ::PostMessageW(this->dialog.Handle(), WM_SYSCHAR, L'c', 1 << 29);
    testing::PumpMessages(this->dialog.Handle());
    EXPECT_EQ(this->dialog.EndedWith(), IDCANCEL);
    // The box held "x", yet the member stays empty: text is copied out only on OK.
    EXPECT_EQ(E::Value(this->dialog), "");

    // A second instance is needed because the first has already ended; SC_CLOSE is what the close
    // box sends.
    TypeParam closed;
    ASSERT_TRUE(closed.CreateModeless(this->owner.Handle()));
    testing::ShowAsModal(closed.Handle());
    SetItemText(closed.Handle(), E::box, "x");
    ::SendMessageW(closed.Handle(), WM_SYSCOMMAND, SC_CLOSE, 0);
    testing::PumpMessages(closed.Handle());
    EXPECT_EQ(closed.EndedWith(), IDCANCEL);
    EXPECT_EQ(E::Value(closed), "");
}

TEST(AboutBox, OpensCentredWithFocusOnItsOnlyButton) {
    OwnerWindow owner;
    AboutBox about;
    ASSERT_TRUE(about.CreateModeless(owner.Handle()));
    testing::ShowAsModal(about.Handle());
    EXPECT_EQ(testing::FocusedControl(about.Handle()), ::GetDlgItem(about.Handle(), IDOK));
    EXPECT_TRUE(testing::CentredOver(about.Handle(), owner.Handle()));
    EXPECT_FALSE(testing::SaveScreenshot(testing::kScreenshotFolder, "about").empty());
    testing::PressKey(about.Handle(), VK_RETURN);
    EXPECT_EQ(about.EndedWith(), IDOK);
}

// Runs `steps` on the dialog while its modal loop runs: a thread timer fires inside it. A
// dialog still open seconds later is ended with kStuck, so that a fault fails the test
// instead of hanging it.
constexpr INT_PTR kStuck = 999;

// Installs a 50 ms thread timer on construction. Its callback receives no user data, so the static
// active pointer holds the one script; scripts must not overlap. The first tick runs the steps,
// and once they have run, more than 100 further ticks end the dialog with kStuck.
class ModalScript {
public:
    explicit ModalScript(std::function<void(HWND)> steps) : steps(std::move(steps)) {
        active = this;
        // With no window, the timer's callback runs from message dispatch in any loop on this
        // thread, including the dialog's modal loop.
        timer = ::SetTimer(nullptr, 0, 50, &ModalScript::OnTimer);
    }
    ~ModalScript() {
        ::KillTimer(nullptr, timer);
        active = nullptr;
    }

private:
    static void CALLBACK OnTimer(HWND, UINT, UINT_PTR, DWORD) {
        // The steps assume that the active window is the dialog; when no script or no window is
        // active, a later tick tries again.
        const HWND dialog = ::GetActiveWindow();
        if (!active || !dialog) return;
        if (active->steps) {
            // The steps are moved out and cleared before running, so a tick that fires inside them
            // cannot start them a second time.
            auto run = std::move(active->steps);
            active->steps = nullptr;
            run(dialog);
        } else if (++active->ticksAfter > 100) {
            ::EndDialog(dialog, kStuck);
        }
    }
    static inline ModalScript* active = nullptr;
    std::function<void(HWND)> steps;
    UINT_PTR timer = 0;
    int ticksAfter = 0;
};

TEST(ModalRun, OKReturnsOneWithTheValuesAndEscReturnsCancel) {
    OwnerWindow owner;
    {
        AddAccountDialog add;
        bool focusedOnOK = false;
        // The result is captured by reference because the steps run inside RunModal, before it
        // returns.
        ModalScript script([&](HWND d) {
            focusedOnOK = testing::FocusedControl(d) == ::GetDlgItem(d, IDOK);
            SetItemText(d, IDC_ADD_ACCOUNT_NAME, "carol");
            SetItemText(d, IDC_ADD_ACCOUNT_PASSWORD, "pw");
            SetItemText(d, IDC_ADD_ACCOUNT_CONFIRM, "pw");
            // With all three boxes filled, Enter closes the dialog with OK.
            testing::PressKey(d, VK_RETURN);
        });
        EXPECT_EQ(add.RunModal(owner.Handle()), IDOK);
        EXPECT_TRUE(focusedOnOK);
        EXPECT_EQ(add.accountName, "carol");
        EXPECT_EQ(add.password, "pw");
    }
    {
        // Each script is destroyed at the end of its block, so only one is active at a time.
        DeleteAccountDialog remove;
        ModalScript script([&](HWND d) {
            SetItemText(d, IDC_DELETE_ACCOUNT_NAME, "carol");
            // Escape cancels even though a name has been typed.
            testing::PressKey(d, VK_ESCAPE);
        });
        EXPECT_EQ(remove.RunModal(owner.Handle()), IDCANCEL);
    }
}

}  // namespace
}  // namespace pelorin::dialogs
