#pragma once

// What the pane's window tests share: the console template with only the pane taken over, a
// fixed clock, and reads of the list through its standard messages.

#include <gtest/gtest.h>

#include <windows.h>

#include <string>

#include "console/message_pane_win32.h"
#include "win/dialog.h"
#include "support/message_pump.h"
#include "support/screen_lock.h"

namespace pelorin::testing {

// The console template with nothing but the pane taken over.
class PaneHost : public win::Dialog {
public:
    explicit PaneHost(MessagePane& pane);
    ~PaneHost() override;

    bool attached = false;

protected:
    bool OnInitDialog() override;

private:
    MessagePane& pane;
};

TimeOfDay FixedClock();

// A shown pane window, topmost but not activated, under the screen lock.
class PaneWindowTest : public ::testing::Test {
protected:
    void SetUp() override;

    ScreenLock screen;  // taken before the window exists, released after it
    MessagePane pane{FixedClock};
    PaneHost host{pane};
};

// The row's text as the list keeps it (LB_GETTEXT); "<none>" for a row that does not exist.
std::wstring ListText(HWND list, int index);

// The list holds the model's entries, texts and colours, in order, with the same selection.
::testing::AssertionResult ListMirrorsModel(const MessagePane& pane);

}  // namespace pelorin::testing
