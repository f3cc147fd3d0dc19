#pragma once

#include <map>
#include <memory>
#include <string>
#include <string_view>

#include "accounts/password_policy.h"
#include "accounts/private_file.h"

namespace pelorin {

// The passwords a run generates for empty password cells: each written, as an
// "account,password" record that an account file can hold, to a file only the user can read
// before its account's command goes out, and nowhere else. A resumed run adds to the file of
// its first run and uses the passwords already in it again, so that every account keeps one
// password however often the run resumes.
class GeneratedPasswords {
public:
    enum class Opened {
        kOpened,
        kExists,    // a new run never writes into a file that is there already
        kUnusable,  // see problem: held by another run, no longer private, unreadable
    };
    // resuming: the run goes on from a result file of an earlier run, which made this file (the
    // result file is begun before any row goes out). The file is held by this run alone until
    // this object goes.
    Opened Open(const std::string& path, bool resuming, FileProblem& problem);

    enum class Failure {
        kNone,
        kNoRandom,      // the system's secure source failed: reason
        kNotGenerated,  // no draw kept the account's name out
        kUnwritable,    // reason: the password was not sent anywhere, and the run must stop
    };
    struct Taken {
        std::string password;  // empty on failure
        Failure failure = Failure::kNone;
        std::string reason;
    };
    // The account's password: the one generated for it earlier, or a new one that follows the
    // policy, written to the disk before it is returned.
    Taken For(const std::string& account, const PasswordPolicy& policy, const RandomSource& random);

private:
    std::map<std::string, std::string, std::less<>> earlier;
    std::unique_ptr<PrivateFile> file;
};

}  // namespace pelorin
