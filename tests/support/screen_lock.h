#pragma once

#include <windows.h>

namespace pelorin::testing {

// Tests that put windows on the shared Wine desktop, move the pointer or read pixels back hold
// this lock (the named mutex "Pelorin.ScreenTests", seen by every process of the prefix), so
// that two of them running at once do not cover each other's windows or move each other's
// pointer.
class ScreenLock {
public:
    ScreenLock();
    ~ScreenLock();
    ScreenLock(const ScreenLock&) = delete;
    ScreenLock& operator=(const ScreenLock&) = delete;
    bool Held() const { return held; }

private:
    HANDLE mutex;
    bool held = false;
};

}  // namespace pelorin::testing
