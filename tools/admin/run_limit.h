#pragma once

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

namespace pelorin {
class AdminSession;
}

namespace pelorin::admin {

// The overall limit of one run, as the monitoring plugins' -t means it: a watchdog thread
// cancels the session when the limit passes, so that Run unwinds at once with its normal
// reports however the server dawdles. The session must outlive this object.
class RunLimit {
public:
    // No limit at all when limit is zero.
    RunLimit(AdminSession& session, std::chrono::milliseconds limit);
    ~RunLimit();
    RunLimit(const RunLimit&) = delete;
    RunLimit& operator=(const RunLimit&) = delete;

    // Whether the limit passed before the run was over.
    bool Expired() const;

private:
    void Watch(AdminSession& session, std::chrono::steady_clock::time_point deadline);

    mutable std::mutex mutex;
    std::condition_variable wake;
    bool finished = false;
    bool expired = false;
    std::thread watchdog;
};

}  // namespace pelorin::admin
