#pragma once

#include <string>

#include "protocol/remembered_password.h"
#include "protocol/session_record.h"

namespace pelorin::testing {

// Remembers the admin password as the console's runner does for its one server: a session
// that has this as its observer has its password facts applied the moment they are told.
class PasswordOwner : public SessionObserver {
public:
    void OnLine(const SessionLine&) override {}
    void OnPasswordFact(PasswordFact fact, const std::string& sent) override {
        remembered.Apply(fact, kServer, sent);
    }

    std::string Get() const { return remembered.For(kServer); }
    void Set(const std::string& value) { remembered.Remember(kServer, value); }

private:
    const ServerKey kServer{"127.0.0.1", 25};
    RememberedPassword remembered;
};

}  // namespace pelorin::testing
