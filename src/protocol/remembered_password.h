#pragma once

#include <string>
#include <vector>

#include "protocol/session_record.h"

namespace pelorin {

// The server a password was typed for.
struct ServerKey {
    std::string host;
    unsigned port = 0;

    bool operator==(const ServerKey&) const = default;
};

// The admin passwords that later commands use without asking again, one for each server they
// were typed for: empty at first, never persisted, held by the owner that asks for them (the
// console's command runner). A password is only ever given back for the server it was typed
// for, so one server's never reaches another.
class RememberedPassword {
public:
    // The password remembered for `server`; empty when none is.
    std::string For(const ServerKey& server) const;
    void Remember(const ServerKey& server, const std::string& value);
    // Every server's.
    void Forget();
    void Forget(const ServerKey& server);
    // What a run against `server` told of `sent`, the password it was given: an accepted
    // login is remembered, a refusal forgets, an unsendable remembered one is forgotten; the
    // other servers' passwords stay.
    void Apply(PasswordFact fact, const ServerKey& server, const std::string& sent);

private:
    struct Kept {
        ServerKey server;
        std::string value;
    };
    // A handful at most: one for each server the user typed a password for.
    std::vector<Kept> kept;
};

}  // namespace pelorin
