#pragma once

#include <mutex>
#include <vector>

namespace pelorin {
class AdminSession;
}

namespace pelorin::admin {

// The sessions that run on watch's threads at one time, so that one interrupt cancels them
// all: the interrupt handler itself knows only one session, and may run on any thread.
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

}  // namespace pelorin::admin
