/*
 * Keeps at most one password per ServerKey in a small vector searched linearly. Apply maps what a
 * run reported onto Remember or Forget for that one server.
 */
#include "protocol/remembered_password.h"

#include <algorithm>

namespace pelorin {

std::string RememberedPassword::For(const ServerKey& server) const {
    const auto found = std::find_if(
        kept.begin(), kept.end(), [&server](const Kept& entry) { return entry.server == server; });
    return found == kept.end() ? std::string() : found->value;
}

void RememberedPassword::Remember(const ServerKey& server, const std::string& value) {
    // Removing first keeps one entry per server; an empty value therefore only forgets.
    Forget(server);
    if (!value.empty()) kept.push_back({server, value});
}

void RememberedPassword::Forget() {
    kept.clear();
}

void RememberedPassword::Forget(const ServerKey& server) {
    std::erase_if(kept, [&server](const Kept& entry) { return entry.server == server; });
}

void RememberedPassword::Apply(PasswordFact fact, const ServerKey& server,
                               const std::string& sent) {
    switch (fact) {
        case PasswordFact::kAccepted:
            Remember(server, sent);
            break;
        case PasswordFact::kRefused:
            Forget(server);
            break;
        case PasswordFact::kUnsendable:
            // A different password remembered for this server survives; only the one that could
            // not be sent is dropped.
            if (For(server) == sent) Forget(server);
            break;
        case PasswordFact::kNone:
            break;
    }
}

}  // namespace pelorin
