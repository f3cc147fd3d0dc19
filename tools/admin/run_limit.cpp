/*
 * Starts a watchdog thread that waits until the deadline or until the destructor sets finished. On
 * timeout it records the expiry and cancels the session. A zero or negative limit starts no
 * thread, so Expired stays false.
 */
#include "run_limit.h"

#include "protocol/admin_session.h"

namespace pelorin::admin {

RunLimit::RunLimit(AdminSession& session, std::chrono::milliseconds limit) {
    if (limit.count() <= 0) return;
    auto deadline = std::chrono::steady_clock::now() + limit;
    watchdog = std::thread([this, &session, deadline] { Watch(session, deadline); });
}

RunLimit::~RunLimit() {
    {
        std::lock_guard<std::mutex> lock(mutex);
        finished = true;
    }
    wake.notify_all();
    if (watchdog.joinable()) watchdog.join();
}

bool RunLimit::Expired() const {
    std::lock_guard<std::mutex> lock(mutex);
    return expired;
}

void RunLimit::Watch(AdminSession& session, std::chrono::steady_clock::time_point deadline) {
    std::unique_lock<std::mutex> lock(mutex);
    // The predicate makes a finish before the deadline return true, so nothing is cancelled.
    if (wake.wait_until(lock, deadline, [this] { return finished; })) return;
    expired = true;
    // Cancel is the one operation of a session that any thread may call.
    session.Cancel();
}

}  // namespace pelorin::admin
