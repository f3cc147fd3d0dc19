#pragma once

#include <cstdint>

namespace pelorin {
class AdminSession;
}

namespace pelorin::admin {

// Ctrl+C (and a termination request): the running session is cancelled, so its Run unwinds
// with its normal reports, and the request stays noted for the program to end cleanly.
// One object for the lifetime of main; the handler it installs is process-wide by nature.
class InterruptWatch {
public:
    InterruptWatch();
    ~InterruptWatch();
    InterruptWatch(const InterruptWatch&) = delete;
    InterruptWatch& operator=(const InterruptWatch&) = delete;

    bool Requested() const;
    // The session an interrupt cancels; null between sessions. The caller keeps the session
    // alive until it has set null again. For a session on the main thread only: sessions run
    // side by side go in an ActiveSessions instead.
    void SetActiveSession(AdminSession* session);
    // Waits up to milliseconds; false as soon as an interrupt has come.
    bool Sleep(std::uint32_t milliseconds);
};

}  // namespace pelorin::admin
