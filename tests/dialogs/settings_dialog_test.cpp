// SettingsDialog on its real template: the value exchange in both directions and the
// refusal of an interval that is not an integer.

#include "dialog_harness.h"
#include "dialogs/dialog_texts.h"
#include "dialogs/settings_dialog_win32.h"
#include "resource_ids.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

namespace pelorin::dialogs {
namespace {

using testing::Click;
using testing::ItemText;
using testing::SetItemText;

// The fixture adds no members of its own: dialog, owner and watcher come from OpenDialogTest, and
// Check reads a check box's state by control id.
class SettingsDialogTest : public testing::OpenDialogTest<SettingsDialog> {
protected:
    // Left empty so that set-up opens nothing; each test fills the settings first and then calls
    // Open.
    void SetUp() override {}
    // All four values are written before the window exists, so what the boxes show on opening
    // comes from the dialog's own initialisation.
    void Open(int startInTray, int launchOnStartup, std::int32_t interval,
              const std::string& host) {
        dialog.settings.startInTray = startInTray;
        dialog.settings.launchOnStartup = launchOnStartup;
        dialog.settings.monitorInterval = interval;
        dialog.settings.serverAddress = host;
        OpenDialogTest::Open();
    }
    HWND D() const { return dialog.Handle(); }
    UINT Check(int id) const { return ::IsDlgButtonChecked(D(), id); }
};

TEST_F(SettingsDialogTest, OpensWithTheValuesAndFocusOnTheFirstCheckBox) {
    // A negative interval, and an address with outer blanks and non-ASCII characters, test that
    // values are shown as they are, with no clamping or trimming.
    Open(1, 0, -5, " mail.example.com 主機 ");
    EXPECT_EQ(Check(IDC_SETTINGS_START_IN_TRAY), BST_CHECKED);
    EXPECT_EQ(Check(IDC_SETTINGS_LAUNCH_ON_STARTUP), BST_UNCHECKED);
    EXPECT_EQ(ItemText(D(), IDC_SETTINGS_INTERVAL), "-5");
    EXPECT_EQ(ItemText(D(), IDC_SETTINGS_SERVER_ADDRESS), " mail.example.com 主機 ");
    EXPECT_EQ(testing::FocusedControl(D()), ::GetDlgItem(D(), IDC_SETTINGS_LAUNCH_ON_STARTUP));
    EXPECT_TRUE(testing::CentredOver(D(), owner.Handle()));
    EXPECT_FALSE(testing::SaveScreenshot(testing::kScreenshotFolder, "settings").empty());

    // Enter at once: everything comes back as it went in.
    testing::PressKey(D(), VK_RETURN);
    // Enter goes to the default button, so this is an OK that reads the untouched boxes back.
    EXPECT_EQ(dialog.EndedWith(), IDOK);
    EXPECT_EQ(dialog.settings.startInTray, 1);
    EXPECT_EQ(dialog.settings.launchOnStartup, 0);
    EXPECT_EQ(dialog.settings.monitorInterval, -5);
    EXPECT_EQ(dialog.settings.serverAddress, " mail.example.com 主機 ");
}

TEST_F(SettingsDialogTest, FlagsOutsideZeroToTwoOpenUncheckedAndTwoOpensChecked) {
    // Here 7 opens unchecked and 2 opens checked; on OK each box is read back as 0 or 1, never as
    // the original 7 or 2.
    Open(7, 2, 120, "");
    EXPECT_EQ(Check(IDC_SETTINGS_START_IN_TRAY), BST_UNCHECKED);
    EXPECT_EQ(Check(IDC_SETTINGS_LAUNCH_ON_STARTUP), BST_CHECKED);
    Click(D(), IDOK);
    EXPECT_EQ(dialog.EndedWith(), IDOK);
    EXPECT_EQ(dialog.settings.startInTray, 0);
    EXPECT_EQ(dialog.settings.launchOnStartup, 1);
}

TEST_F(SettingsDialogTest, OKReadsTheBoxesAsChanged) {
    Open(0, 1, 120, "old.example");
    Click(D(), IDC_SETTINGS_START_IN_TRAY);
    Click(D(), IDC_SETTINGS_LAUNCH_ON_STARTUP);
    // The blanks around the digits are accepted, and a value above the 32-bit range is stored as
    // 2147483647 rather than refused.
    SetItemText(D(), IDC_SETTINGS_INTERVAL, " 99999999999 ");
    SetItemText(D(), IDC_SETTINGS_SERVER_ADDRESS, "");
    Click(D(), IDOK);
    EXPECT_EQ(dialog.EndedWith(), IDOK);
    // No message box is shown: the overflowing interval is clamped without a warning.
    EXPECT_TRUE(watcher.Seen().empty());
    EXPECT_EQ(dialog.settings.startInTray, 1);
    EXPECT_EQ(dialog.settings.launchOnStartup, 0);
    EXPECT_EQ(dialog.settings.monitorInterval, 2147483647);
    EXPECT_EQ(dialog.settings.serverAddress, "");
}

TEST_F(SettingsDialogTest, AnIntervalThatIsNoIntegerIsRefusedWithTheBoxSelected) {
    Open(0, 0, 120, "mail.example");
    // These are refused, while "-5" in the first test comes back through OK, so a sign on zero is
    // refused but not a sign as such.
    for (const std::string typed : {"", "   ", "15x", "1 2", "+0", "-0"}) {
        SCOPED_TRACE("interval \"" + typed + "\"");
        // Changes to the other boxes must not reach the values either.
        Click(D(), IDC_SETTINGS_START_IN_TRAY);
        SetItemText(D(), IDC_SETTINGS_SERVER_ADDRESS, "other.example");
        SetItemText(D(), IDC_SETTINGS_INTERVAL, typed);
        ::SendMessageW(D(), WM_NEXTDLGCTL, reinterpret_cast<WPARAM>(::GetDlgItem(D(), IDOK)), TRUE);
        // Clears the message boxes of earlier rounds, so that the count of one below covers only
        // this click.
        watcher.Forget();
        const bool pictured = typed == "15x";
        if (pictured) watcher.ScreenshotNextAs("settings_refused");
        Click(D(), IDOK);

        ASSERT_EQ(watcher.Seen().size(), 1u);
        const testing::SeenMessageBox& box = watcher.Seen()[0];
        EXPECT_EQ(box.text, kIntervalNotIntegerText);
        EXPECT_EQ(box.caption, kApplicationTitle);
        EXPECT_EQ(box.owner, D());
        EXPECT_EQ(box.icon, ::LoadIconW(nullptr, IDI_EXCLAMATION));
        EXPECT_EQ(box.buttons, std::vector<int>{IDOK});

        EXPECT_FALSE(dialog.EndedWith().has_value());
        const HWND intervalBox = ::GetDlgItem(D(), IDC_SETTINGS_INTERVAL);
        EXPECT_EQ(testing::FocusedControl(D()), intervalBox);
        // Start is 1 and end is 0 so that an empty box only passes if EM_GETSEL really writes 0
        // and 0 back; a full selection runs from 0 to the text's length.
        DWORD start = 1, end = 0;
        ::SendMessageW(intervalBox, EM_GETSEL, reinterpret_cast<WPARAM>(&start),
                       reinterpret_cast<LPARAM>(&end));
        EXPECT_EQ(start, 0u);
        EXPECT_EQ(end, static_cast<DWORD>(::GetWindowTextLengthW(intervalBox)));
        EXPECT_EQ(ItemText(D(), IDC_SETTINGS_INTERVAL), typed);

        EXPECT_EQ(dialog.settings.startInTray, 0);
        EXPECT_EQ(dialog.settings.launchOnStartup, 0);
        EXPECT_EQ(dialog.settings.monitorInterval, 120);
        EXPECT_EQ(dialog.settings.serverAddress, "mail.example");
        if (pictured) {
            EXPECT_FALSE(testing::SaveScreenshot(testing::kScreenshotFolder, "settings_refused_after").empty());
        }
    }
}

// The program ending under a modal window: the quit message ends the window's loop, and the
// platform answers IDOK for it. Nothing the window or a message box holds counts as confirmed,
// and the quit message goes on to the loops further out.
TEST(ModalLoopEndedByQuitTest, CountsAsCancelledAndLeavesTheQuitMessageQueued) {
    // Takes WM_QUIT off this thread's queue and returns its exit code, or -1 when none is queued.
    const auto takeQuit = [] {
        MSG quit{};
        const bool queued = ::PeekMessageW(&quit, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE);
        return queued ? static_cast<int>(quit.wParam) : -1;
    };
    SettingsDialog dialog;
    dialog.settings.monitorInterval = 5;
    ::PostQuitMessage(3);
    EXPECT_EQ(dialog.RunModal(nullptr), IDCANCEL);
    EXPECT_EQ(takeQuit(), 3);

    ::PostQuitMessage(4);
    // The same holds for the message box wrapper: OK/Cancel ended by quit gives IDCANCEL, and code
    // 4 stays queued.
    EXPECT_EQ(win::ShowMessageBox(nullptr, "?", "Pelorin", MB_OKCANCEL), IDCANCEL);
    EXPECT_EQ(takeQuit(), 4);
}

}  // namespace
}  // namespace pelorin::dialogs
