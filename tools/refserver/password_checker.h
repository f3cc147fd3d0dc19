#pragma once

#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <optional>
#include <string>
#include <thread>

#include "unique_fd.h"

namespace pelorin::refserver {

// Checks admin passwords on a thread of its own: a yescrypt hash takes tens of milliseconds
// (far more on a busy machine), and the one thread that serves every client must not stop
// for it. One check at a time; the serving thread learns of a result by polling Fd().
class PasswordChecker {
public:
    struct Result {
        std::uint64_t connection = 0;
        bool matched = false;
        std::string hash;  // the hash it was checked against
    };

    PasswordChecker() = default;
    PasswordChecker(const PasswordChecker&) = delete;
    PasswordChecker& operator=(const PasswordChecker&) = delete;
    ~PasswordChecker();

    bool Start(std::string& error);
    // Readable while a result waits.
    int Fd() const { return ready.Get(); }
    // Hands over a check; the password is wiped once checked.
    void Submit(std::uint64_t connection, std::string password, std::string hash);
    std::optional<Result> Take();

private:
    void Work();

    UniqueFd ready;
    std::mutex mutex;
    std::condition_variable wake;
    bool stopping = false;
    std::optional<Result> job;
    std::string password;
    std::optional<Result> done;
    std::thread worker;
};

}  // namespace pelorin::refserver
