#pragma once

// In-process driving of the real dialogs under Wine: an owner window in place of the console,
// keys and clicks, and a fixture that opens a dialog with every message box it shows answered
// and recorded (the pump and the watcher are the shared ones of tests/support).

#include <windows.h>

#include <gtest/gtest.h>

#include <string>

#include "support/message_pump.h"
#include "support/modal_answerer.h"
#include "support/screenshot.h"

namespace pelorin::testing {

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

std::string ItemText(HWND dialog, int id);
void SetItemText(HWND dialog, int id, const std::string& utf8);

// Whether the window's centre is within a pixel of the owner's on both axes.
::testing::AssertionResult CentredOver(HWND window, HWND owner);

// The dialogs' screenshots go beside the test.
inline constexpr char kScreenshotFolder[] = PELORIN_SCREENSHOT_DIR;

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
    MessageBoxWatcher watcher{kScreenshotFolder};
    D dialog;
};

}  // namespace pelorin::testing
