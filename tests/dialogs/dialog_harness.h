#pragma once

// In-process driving of the real dialogs under Wine: an owner window in place of the console,
// a message pump with the dialog manager's keyboard handling, and a watcher that answers
// (and records) every message box the dialog under test shows.

#include <windows.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace pelorin::dialogs::testing {

// A visible top-level window at a fixed place, titled like the console.
class OwnerWindow {
public:
    OwnerWindow();
    ~OwnerWindow();
    OwnerWindow(const OwnerWindow&) = delete;
    OwnerWindow& operator=(const OwnerWindow&) = delete;
    HWND Handle() const { return hwnd; }

private:
    HWND hwnd = nullptr;
};

// Handles what is queued, passing keys through the dialog manager as a modal loop would.
void Pump(HWND dialog);
// Shows a dialog made modeless as the modal run would show it, and lets it paint.
void ShowAsModal(HWND dialog);
// The control with the keyboard focus, asked once the dialog is the foreground window again:
// a test running beside this one in another process may take the foreground at any moment,
// which leaves this thread without a focus until the dialog is reactivated (and the dialog
// manager gives the focus back to the control that had it).
HWND FocusedControl(HWND dialog);
// Presses Enter or Esc on whatever control has the focus.
void PressKey(HWND dialog, WPARAM key);
// Clicks a push button or check box of the dialog.
void Click(HWND dialog, int id);

std::string Text(HWND window);
std::string ItemText(HWND dialog, int id);
void SetItemText(HWND dialog, int id, const std::string& utf8);

// Whether the window's centre is within a pixel of the owner's on both axes.
::testing::AssertionResult CentredOver(HWND window, HWND owner);

// What a message box looked like when it came up.
struct SeenMessageBox {
    HWND owner = nullptr;
    std::string caption;
    std::string text;
    HICON icon = nullptr;
    std::vector<int> buttons;  // ids of the visible push buttons
};

// Answers with OK every message box of this thread other than the known windows, from a
// thread timer (which keeps firing inside the box's own modal loop). One watcher at a time.
class MessageBoxWatcher {
public:
    MessageBoxWatcher();
    ~MessageBoxWatcher();
    MessageBoxWatcher(const MessageBoxWatcher&) = delete;
    MessageBoxWatcher& operator=(const MessageBoxWatcher&) = delete;

    // Windows of class #32770 that are not message boxes (the dialog under test).
    void Ignore(HWND window) { known.push_back(window); }
    // Saves a screenshot under this name while the next box is up.
    void ScreenshotNextAs(std::string name) { screenshotName = std::move(name); }
    const std::vector<SeenMessageBox>& Seen() const { return seen; }
    void Forget() { seen.clear(); }

private:
    static void CALLBACK OnTimer(HWND, UINT, UINT_PTR, DWORD);
    void Look();

    UINT_PTR timer = 0;
    std::vector<HWND> known;
    std::vector<HWND> answered;
    std::vector<SeenMessageBox> seen;
    std::string screenshotName;
};

// Saves a picture of the whole X display (the Wine desktop) as <build tree>/screenshots/<name>.png
// with ImageMagick's import; false when it did not appear.
bool SaveScreenshot(const std::string& name);

// A dialog of type D made modeless over an owner window and shown as its modal run shows it,
// with every message box it raises answered and recorded. SetUp opens it; a fixture that
// fills values first overrides SetUp and calls Open itself.
template <typename D>
class OpenDialogTest : public ::testing::Test {
protected:
    void SetUp() override { Open(); }
    void Open() {
        ASSERT_TRUE(dialog.CreateModeless(owner.Handle()));
        watcher.Ignore(dialog.Handle());
        ShowAsModal(dialog.Handle());
    }

    OwnerWindow owner;
    MessageBoxWatcher watcher;
    D dialog;
};

}  // namespace pelorin::dialogs::testing
