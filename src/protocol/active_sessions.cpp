#include "protocol/active_sessions.h"

#include <algorithm>

#include "protocol/admin_session.h"

namespace pelorin {

void ActiveSessions::Add(AdminSession* session) {
    std::lock_guard<std::mutex> lock(mutex);
    sessions.push_back(session);
    // Cancel is the one operation of a session that any thread may call.
    if (cancelled) session->Cancel();
}

void ActiveSessions::Remove(AdminSession* session) {
    std::lock_guard<std::mutex> lock(mutex);
    sessions.erase(std::remove(sessions.begin(), sessions.end(), session), sessions.end());
}

void ActiveSessions::CancelAll() {
    std::lock_guard<std::mutex> lock(mutex);
    cancelled = true;
    for (AdminSession* session : sessions) session->Cancel();
}

}  // namespace pelorin
