#pragma once

#include <windows.h>

#include <functional>

namespace pelorin::testing {

// Handles everything queued for the thread, paint included. With a dialog, keys go through
// the dialog manager first, as in the dialog's modal loop.
void PumpMessages(HWND dialog = nullptr);
// Pumps until the condition holds or the time is up; returns the condition's last value.
bool PumpUntil(const std::function<bool()>& condition, DWORD timeoutMs = 2000);
// Pumps for a while (lets Wine deliver timer, pointer and paint events).
void PumpFor(DWORD milliseconds);

}  // namespace pelorin::testing
