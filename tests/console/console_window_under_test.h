#pragma once

// The console's real window part with every custom control attached, as the program sets it
// up, plus what the tests look at: the commands it got and the drawing passes of each
// owner-drawn control. The console window's tests and the controls' tests on its template
// share it.

#include <windows.h>

#include <gtest/gtest.h>

#include <map>

#include "console/console_window_win32.h"
#include "resources/resource_ids.h"
#include "support/message_pump.h"
#include "support/screen_lock.h"

namespace pelorin::testing {

class ConsoleWindowUnderTest : public ConsoleWindow {
public:
    ~ConsoleWindowUnderTest() override;

    // Drawing passes the window handed to the control with this id, and the item state of
    // the last one.
    int Draws(int controlId) const;
    UINT LastItemState(int controlId) const;

    // The last WM_COMMAND: control id and notification code.
    int lastCommandId = 0;
    int lastNotifyCode = -1;

protected:
    bool OnInitDialog() override;
    bool OnCommand(int id, int notifyCode, HWND control) override;

private:
    struct DrawRecord {
        int draws = 0;
        UINT lastItemState = 0;
    };
    // Sees WM_DRAWITEM before the window hands it to the control.
    static LRESULT CALLBACK RecordDraw(HWND window, UINT message, WPARAM wParam, LPARAM lParam,
                                       UINT_PTR id, DWORD_PTR refData);
    std::map<int, DrawRecord> drawn;
};

// The fixture of the tests on that window: it is shown topmost at (20, 20), not activated,
// with the desktop held and the pointer far from it.
class ConsoleWindowTest : public ::testing::Test {
protected:
    static constexpr POINT kFarAway{1010, 750};

    void SetUp() override {
        ASSERT_TRUE(screen.Held());
        ::SetCursorPos(kFarAway.x, kFarAway.y);
        ASSERT_TRUE(window.CreateModeless(nullptr));
        // Topmost: other tests of the same Wine desktop may open windows meanwhile, and the
        // pointer and the read-back pixels must reach this one. Not activated, so that the
        // keys another test sends do not land here.
        ::SetWindowPos(window.Handle(), HWND_TOPMOST, 20, 20, 0, 0,
                       SWP_NOSIZE | SWP_SHOWWINDOW | SWP_NOACTIVATE);
        ::UpdateWindow(window.Handle());
        PumpFor(50);
    }

    HWND Item(int id) const { return window.Item(id); }
    int PaneRowHeight() const {
        return static_cast<int>(::SendMessageW(Item(IDC_PANE), LB_GETITEMHEIGHT, 0, 0));
    }

    SIZE WindowSize() const {
        RECT r{};
        ::GetWindowRect(window.Handle(), &r);
        return {r.right - r.left, r.bottom - r.top};
    }

    ScreenLock screen;  // first member: taken before the window exists, released after it
    ConsoleWindowUnderTest window;
};

}  // namespace pelorin::testing
