#pragma once

#include <mutex>
#include <vector>

namespace pelorin {

class AdminSession;

// The sessions that run on threads of their own at one time (pelorin-admin's watch, the
// console's server probes), so that one stop cancels them all at once: the interrupt handler
// or the program's exit knows none of them by itself, and may run on any thread.
class ActiveSessions {
public:
    // A session added after CancelAll is cancelled at once.
    void Add(AdminSession* session);
    void Remove(AdminSession* session);
    void CancelAll();

private:
    std::mutex mutex;
    std::vector<AdminSession*> sessions;
    bool cancelled = false;
};

}  // namespace pelorin
