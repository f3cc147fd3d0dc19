#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "protocol/peer_address.h"

namespace pelorin {

// A name looked up on a thread of its own, so that whoever waits for it can give up: the
// system's resolver cannot be interrupted, and one that drops queries takes many seconds. A
// lookup given up on keeps only its thread, which ends when the resolver answers.
class BackgroundLookup {
public:
    // Starts the lookup; `notify` runs on the lookup's thread once the answer is there, and
    // must stay usable after this object is gone (hold what it needs by shared_ptr). Throws
    // std::system_error when no thread can be started.
    BackgroundLookup(const NameResolver& resolver, const std::string& host, unsigned port,
                     AddressFamilies families, std::function<void()> notify);
    ~BackgroundLookup() = default;
    BackgroundLookup(const BackgroundLookup&) = delete;
    BackgroundLookup& operator=(const BackgroundLookup&) = delete;

    bool Done() const;
    // The addresses found; empty before Done() or when the name has none.
    std::vector<PeerAddress> Addresses() const;

private:
    struct Answer;
    std::shared_ptr<Answer> answer;
};

}  // namespace pelorin
