#include "support/screen_lock.h"

namespace pelorin::testing {
namespace {

// Long enough for every other window test of a run to finish with the desktop.
constexpr DWORD kScreenLockWaitMs = 90000;

}  // namespace

ScreenLock::ScreenLock() : mutex(::CreateMutexW(nullptr, FALSE, L"Pelorin.ScreenTests")) {
    if (!mutex) return;
    // An owner that died still hands the mutex on (WAIT_ABANDONED).
    const DWORD waited = ::WaitForSingleObject(mutex, kScreenLockWaitMs);
    held = waited == WAIT_OBJECT_0 || waited == WAIT_ABANDONED;
}

ScreenLock::~ScreenLock() {
    if (held) ::ReleaseMutex(mutex);
    if (mutex) ::CloseHandle(mutex);
}

}  // namespace pelorin::testing
