// F1 in the console and in each of its dialogs: the system's help request, from a real key
// press, reaches the console, which asks the help viewer for that dialog's page.

#include "console/console_dialog_win32.h"
#include "console/help_viewer_win32.h"
#include "console_test_support.h"
#include "dialogs/about_box_win32.h"
#include "dialogs/account_list_dialog_win32.h"
#include "dialogs/account_password_dialog_win32.h"
#include "dialogs/add_account_dialog_win32.h"
#include "dialogs/admin_password_dialog_win32.h"
#include "dialogs/change_admin_password_dialog_win32.h"
#include "dialogs/delete_account_dialog_win32.h"
#include "dialogs/send_log_dialog_win32.h"
#include "dialogs/server_entry_dialog_win32.h"
#include "dialogs/server_list_dialog_win32.h"
#include "dialogs/settings_dialog_win32.h"
#include "win/text.h"

#include <gtest/gtest.h>

#include <windows.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace pelorin::testing {
namespace {

// The help viewer's calls, in order.
class RecordingHelpViewer : public HelpViewer {
public:
    struct Call {
        std::string helpFile;
        std::string page;
    };
    void Open(HWND, const std::string& helpFile, const std::string& page) const override {
        calls.push_back({helpFile, page});
    }
    // Mutable because Open is const; PressF1In clears it before each press.
    mutable std::vector<Call> calls;
};

class HelpKeyTest : public ::testing::Test {
protected:
    // The key is named after the process id, so that tests running in other processes use other
    // keys. The store is built on its path, which needs key to be declared before store.
    HelpKeyTest()
        : key("PelorinHelpTest-" + std::to_string(::GetCurrentProcessId())), store(key.Path()) {}

    void SetUp() override {
        // Each test gets a fresh console built on its own store.
        console = std::make_unique<ConsoleDialog>(store);
        ASSERT_TRUE(console->CreateModeless(nullptr));
        // F1 then only adds to viewer.calls instead of opening a real viewer.
        console->UseHelpViewer(viewer);
        ::ShowWindow(console->Handle(), SW_SHOW);
        PumpMessages();
    }

    // F1 as real keyboard input in `window`, with the focus on its first tab stop; the calls
    // the viewer got. Another test's window may take the foreground meanwhile: try again then.
    std::vector<RecordingHelpViewer::Call> PressF1In(HWND window) {
        // Cleared first, so that the calls returned belong to this press alone.
        viewer.calls.clear();
        // Up to three presses, stopping once one reached the viewer. If the first press lands in
        // another test's window, the second is sent after the first one's wait of about 3 s.
        for (int attempt = 0; attempt < 3 && viewer.calls.empty(); ++attempt) {
            ::SetForegroundWindow(window);
            const HWND first = ::GetNextDlgTabItem(window, nullptr, FALSE);
            ::SetFocus(first ? first : window);
            INPUT keys[2] = {};
            keys[0].type = INPUT_KEYBOARD;
            keys[0].ki.wVk = VK_F1;
            keys[1] = keys[0];
            keys[1].ki.dwFlags = KEYEVENTF_KEYUP;
            // A press the system did not fully inject ends the attempts, and whatever was recorded
            // so far is returned.
            if (::SendInput(2, keys, sizeof(INPUT)) != 2u) break;
            // Pumps the window's messages in 20 ms steps for up to 3000 ms (150 rounds), and
            // leaves early once the viewer was called.
            for (int waited = 0; waited < 3000 && viewer.calls.empty(); waited += 20) {
                PumpMessages(window);
                ::Sleep(20);
            }
        }
        return viewer.calls;
    }

    // The file the console is expected to name: Pelorin.chm in the test directory, narrowed to the
    // std::string the viewer receives.
    std::string HelpFile() const { return win::Narrow(TestDirectory()) + "Pelorin.chm"; }

    PrivateSettingsKey key;
    SettingsStore store;
    RecordingHelpViewer viewer;
    std::unique_ptr<ConsoleDialog> console;
};

TEST_F(HelpKeyTest, F1InTheConsoleOpensTheHelpFileAtItsStart) {
    const auto calls = PressF1In(console->Handle());
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0].helpFile, HelpFile());
    // An empty page opens the file at its start.
    EXPECT_EQ(calls[0].page, "");
}

TEST_F(HelpKeyTest, F1InEachDialogOpensThatDialogsOwnPage) {
    struct Case {
        const char* dialog;
        std::function<std::unique_ptr<win::Dialog>()> make;
        const char* page;
    };
    const std::vector<Case> cases = {
        {"about", [] { return std::make_unique<dialogs::AboutBox>(); }, "index.html"},
        {"settings", [] { return std::make_unique<dialogs::SettingsDialog>(); }, "server.html"},
        {"admin password", [] { return std::make_unique<dialogs::AdminPasswordDialog>(); },
         "login.html"},
        {"change admin password",
         [] { return std::make_unique<dialogs::ChangeAdminPasswordDialog>(); },
         "change-password.html"},
        {"add account", [] { return std::make_unique<dialogs::AddAccountDialog>(); },
         "add-account.html"},
        {"account password", [] { return std::make_unique<dialogs::AccountPasswordDialog>(); },
         "edit-account.html"},
        {"delete account", [] { return std::make_unique<dialogs::DeleteAccountDialog>(); },
         "delete-account.html"},
        {"send log", [] { return std::make_unique<dialogs::SendLogDialog>(); }, "send-log.html"},
        {"server list",
         [] {
             // Only this dialog gets setup before creation: one default server entry in its list.
             auto list = std::make_unique<dialogs::ServerListDialog>();
             list->servers.resize(1);
             return list;
         },
         "servers.html"},
        {"server entry", [] { return std::make_unique<dialogs::ServerEntryDialog>(); },
         "servers.html"},
        {"account list", [] { return std::make_unique<dialogs::AccountListDialog>(); },
         "accounts.html"},
    };
    // Each dialog is made modeless with the console as parent, so F1 pressed in it is expected to
    // reach the console's viewer.
    for (const Case& c : cases) {
        const auto dialog = c.make();
        ASSERT_TRUE(dialog->CreateModeless(console->Handle())) << c.dialog;
        ::ShowWindow(dialog->Handle(), SW_SHOW);
        const auto calls = PressF1In(dialog->Handle());
        // Destroyed before the assertions, so a failing ASSERT_EQ does not leave the dialog open
        // when the test stops.
        dialog->Destroy();
        // Exactly one call per press: a duplicate request would fail here as well.
        ASSERT_EQ(calls.size(), 1u) << c.dialog;
        EXPECT_EQ(calls[0].helpFile, HelpFile()) << c.dialog;
        EXPECT_EQ(calls[0].page, c.page) << c.dialog;
    }
}

}  // namespace
}  // namespace pelorin::testing
