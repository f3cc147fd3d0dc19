/*
 * Handles the thread's messages. PumpUntil and PumpFor alternate a full pump with a wait of up to
 * 10 ms that ends early when input arrives, so a loop neither spins nor misses messages.
 */
#include "support/message_pump.h"

namespace pelorin::testing {
namespace {

// The longest a pump sleeps before it looks at the queue again.
constexpr DWORD kPumpSliceMs = 10;

void WaitForInput(DWORD milliseconds) {
    ::MsgWaitForMultipleObjects(0, nullptr, FALSE, milliseconds, QS_ALLINPUT);
}

}  // namespace

void PumpMessages(HWND dialog) {
    MSG msg;
    while (::PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
        // Messages IsDialogMessageW handles, such as Tab moving between controls, are not
        // translated or dispatched again.
        if (dialog && ::IsDialogMessageW(dialog, &msg)) continue;
        ::TranslateMessage(&msg);
        ::DispatchMessageW(&msg);
    }
}

bool PumpUntil(const std::function<bool()>& condition, DWORD timeoutMs) {
    const DWORD start = ::GetTickCount();
    for (;;) {
        PumpMessages();
        if (condition()) return true;
        // The unsigned subtraction stays correct across a tick-count wrap, and the condition is
        // checked once more after time runs out.
        if (::GetTickCount() - start > timeoutMs) return condition();
        WaitForInput(kPumpSliceMs);
    }
}

void PumpFor(DWORD milliseconds) {
    const DWORD start = ::GetTickCount();
    // do-while pumps at least once, even for 0 ms.
    do {
        PumpMessages();
        WaitForInput(kPumpSliceMs);
    } while (::GetTickCount() - start < milliseconds);
}

}  // namespace pelorin::testing
