#pragma once

// The console's real window part with every custom control attached, as the program sets it
// up, plus what the tests look at: the commands it got and the drawing passes of each
// owner-drawn control.

#include <windows.h>

#include <map>

#include "console/console_window_win32.h"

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

}  // namespace pelorin::testing
