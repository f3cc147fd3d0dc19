#include "protocol/remembered_password.h"

namespace pelorin {

std::string RememberedPassword::For(const ServerKey& forServer) const {
    return forServer == server ? value : std::string();
}

void RememberedPassword::Remember(const ServerKey& forServer, const std::string& password) {
    server = forServer;
    value = password;
}

void RememberedPassword::Forget() {
    value.clear();
}

void RememberedPassword::Apply(PasswordFact fact, const ServerKey& forServer,
                               const std::string& sent) {
    switch (fact) {
        case PasswordFact::kAccepted:
            Remember(forServer, sent);
            break;
        case PasswordFact::kRefused:
            if (forServer == server) Forget();
            break;
        case PasswordFact::kUnsendable:
            if (forServer == server && sent == value) Forget();
            break;
        case PasswordFact::kNone:
            break;
    }
}

}  // namespace pelorin
