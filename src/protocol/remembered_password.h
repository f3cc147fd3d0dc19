#pragma once

#include <string>

#include "protocol/session_record.h"

namespace pelorin {

// The server a password was typed for.
struct ServerKey {
    std::string host;
    unsigned port = 0;

    bool operator==(const ServerKey&) const = default;
};

// The admin password that later commands to one server use without asking again: empty at
// first, never persisted, held by the owner that asks for it (the console's command runner).
// A password is only ever given back for the server it was typed for.
class RememberedPassword {
public:
    // The password remembered for `server`; empty when none is, or it is another server's.
    std::string For(const ServerKey& server) const;
    void Remember(const ServerKey& server, const std::string& value);
    void Forget();
    // What a run against `server` told of `sent`, the password it was given: an accepted
    // login is remembered, a refusal forgets, an unsendable remembered one is forgotten.
    void Apply(PasswordFact fact, const ServerKey& server, const std::string& sent);

private:
    ServerKey server;
    std::string value;
};

}  // namespace pelorin
