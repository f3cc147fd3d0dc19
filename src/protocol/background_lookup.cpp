/*
 * Runs a name resolver on a detached thread. Its answer goes into an Answer held by shared_ptr on
 * both sides, so the thread can finish after the owner is gone; the owner polls Done and reads
 * Addresses.
 */
#include "protocol/background_lookup.h"

#include <exception>
#include <mutex>
#include <thread>

namespace pelorin {

// Shared with the lookup's thread, which may outlive the owner.
struct BackgroundLookup::Answer {
    mutable std::mutex mutex;
    bool done = false;
    std::vector<PeerAddress> addresses;
};

BackgroundLookup::BackgroundLookup(const NameResolver& resolver, const std::string& host,
                                   unsigned port, AddressFamilies families,
                                   std::function<void()> notify)
    : answer(std::make_shared<Answer>()) {
    // Everything is captured by value, the Answer included, so the thread touches nothing that the
    // owner holds.
    std::thread([resolver, host, port, families, notify = std::move(notify),
                 shared = answer] {
        std::vector<PeerAddress> found;
        // A throwing resolver leaves the list empty, yet the answer is still marked done.
        try {
            found = resolver(host, port, families);
        } catch (const std::exception&) {
            // Nothing found: the connect says the name was not found.
        }
        {
            const std::lock_guard<std::mutex> lock(shared->mutex);
            shared->addresses = std::move(found);
            shared->done = true;
        }
        // Called after the lock is released, so notify may call Done or Addresses without
        // deadlocking.
        notify();
    }).detach();
}

bool BackgroundLookup::Done() const {
    const std::lock_guard<std::mutex> lock(answer->mutex);
    return answer->done;
}

std::vector<PeerAddress> BackgroundLookup::Addresses() const {
    const std::lock_guard<std::mutex> lock(answer->mutex);
    return answer->addresses;
}

}  // namespace pelorin
