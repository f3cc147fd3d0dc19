/*
 * Turns Ctrl+C, Ctrl+Break and closing the console into an interrupt that the rest of the tool can
 * poll, and makes a registered session and a pending wait react to it at once. The constructor
 * creates a manual-reset event and installs OnControl; OnControl runs on its own thread, sets the
 * flag, cancels the registered session under the lock and signals the event. SetActiveSession
 * registers or clears the session. Sleep waits on the event, so an interrupt ends the wait early.
 * All this state is at namespace scope and shared by every InterruptWatch, and the destructor
 * removes the handler before it clears the session and closes the event.
 */
#include "interrupt_watch.h"

#include <windows.h>

#include <atomic>
#include <mutex>

#include "protocol/admin_session.h"

namespace pelorin::admin {

namespace {

// The console control handler runs on a thread of its own: the lock keeps the session from
// being released while the handler cancels it.
std::mutex sessionLock;
// The session that OnControl cancels. It is read and written only while sessionLock is held.
AdminSession* activeSession = nullptr;
// Only ever set to true here, never cleared, so Requested stays true for the rest of the process
// once an interrupt arrives.
std::atomic<bool> interruptRequested{false};
// A manual-reset event: once OnControl sets it, it stays signalled, and every later wait on it
// returns at once.
HANDLE wakeEvent = nullptr;

// Returning TRUE marks the event as handled, so the default handler does not end the process. Any
// other control type returns FALSE and passes on to the next handler.
BOOL WINAPI OnControl(DWORD type) {
    switch (type) {
        case CTRL_C_EVENT:
        case CTRL_BREAK_EVENT:
        case CTRL_CLOSE_EVENT: {
            // The flag is set before the lock is taken. A SetActiveSession that runs after this
            // sees the flag and cancels its new session itself.
            interruptRequested = true;
            std::lock_guard<std::mutex> lock(sessionLock);
            if (activeSession) activeSession->Cancel();
            if (wakeEvent) ::SetEvent(wakeEvent);
            return TRUE;
        }
        default:
            return FALSE;
    }
}

}  // namespace

InterruptWatch::InterruptWatch() {
    // Manual reset and initially not signalled. If creation fails, wakeEvent stays null and Sleep
    // falls back to a plain ::Sleep, which an interrupt cannot cut short.
    wakeEvent = ::CreateEventW(nullptr, TRUE, FALSE, nullptr);
    ::SetConsoleCtrlHandler(OnControl, TRUE);
}

InterruptWatch::~InterruptWatch() {
    ::SetConsoleCtrlHandler(OnControl, FALSE);
    // The lock waits for a handler call that is already running, so that call never uses a session
    // or event that is being released.
    std::lock_guard<std::mutex> lock(sessionLock);
    activeSession = nullptr;
    if (wakeEvent) ::CloseHandle(wakeEvent);
    wakeEvent = nullptr;
}

bool InterruptWatch::Requested() const {
    return interruptRequested;
}

void InterruptWatch::SetActiveSession(AdminSession* session) {
    std::lock_guard<std::mutex> lock(sessionLock);
    activeSession = session;
    // Covers an interrupt that arrived before this session was registered, when OnControl had no
    // session to cancel.
    if (session && Requested()) session->Cancel();
}

// Returns true when the full wait passed with no interrupt, and false when one came before or
// during it.
bool InterruptWatch::Sleep(std::uint32_t milliseconds) {
    if (Requested()) return false;
    if (!wakeEvent) {
        ::Sleep(milliseconds);
    } else {
        ::WaitForSingleObject(wakeEvent, milliseconds);
    }
    // A timeout and a signalled event both end the wait, so the flag is checked again to tell them
    // apart.
    return !Requested();
}

}  // namespace pelorin::admin
