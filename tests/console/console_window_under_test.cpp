/*
 * Tests subclass their own console window with RecordDraw when the dialog initialises, passing
 * this object as the reference data, so each WM_DRAWITEM is counted per control id before the base
 * window handles it. OnCommand stores the last id and notification code, then defers to
 * ConsoleWindow. The destructor removes the subclass before destroying the window, so the
 * subclass's reference data does not outlive the object.
 */
#include "console_window_under_test.h"

#include <commctrl.h>

namespace pelorin::testing {
namespace {

// The one id that pairs SetWindowSubclass with both RemoveWindowSubclass calls.
constexpr UINT_PTR kRecorderId = 0x445257;

}  // namespace

ConsoleWindowUnderTest::~ConsoleWindowUnderTest() {
    if (Handle()) ::RemoveWindowSubclass(Handle(), &RecordDraw, kRecorderId);
    Destroy();
}

// find, not operator[], so a query for a control that was never drawn returns 0 and does not add
// an entry.
int ConsoleWindowUnderTest::Draws(int controlId) const {
    const auto found = drawn.find(controlId);
    return found == drawn.end() ? 0 : found->second.draws;
}

UINT ConsoleWindowUnderTest::LastItemState(int controlId) const {
    const auto found = drawn.find(controlId);
    return found == drawn.end() ? 0 : found->second.lastItemState;
}

bool ConsoleWindowUnderTest::OnInitDialog() {
    ::SetWindowSubclass(Handle(), &RecordDraw, kRecorderId, reinterpret_cast<DWORD_PTR>(this));
    return ConsoleWindow::OnInitDialog();
}

bool ConsoleWindowUnderTest::OnCommand(int id, int notifyCode, HWND control) {
    lastCommandId = id;
    lastNotifyCode = notifyCode;
    return ConsoleWindow::OnCommand(id, notifyCode, control);
}

LRESULT CALLBACK ConsoleWindowUnderTest::RecordDraw(HWND window, UINT message, WPARAM wParam,
                                                    LPARAM lParam, UINT_PTR, DWORD_PTR refData) {
    if (message == WM_DRAWITEM) {
        const auto* item = reinterpret_cast<const DRAWITEMSTRUCT*>(lParam);
        // operator[] creates a zeroed record the first time a control is drawn.
        DrawRecord& record = reinterpret_cast<ConsoleWindowUnderTest*>(refData)
                                 ->drawn[static_cast<int>(item->CtlID)];
        ++record.draws;
        record.lastItemState = item->itemState;
    } else if (message == WM_NCDESTROY) {
        ::RemoveWindowSubclass(window, &RecordDraw, kRecorderId);
    }
    return ::DefSubclassProc(window, message, wParam, lParam);
}

}  // namespace pelorin::testing
