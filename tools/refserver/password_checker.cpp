/*
 * Runs password checks on one worker thread and tells the serving thread about a finished result
 * through a non-blocking eventfd. Submit puts a job and its password into single slots guarded by
 * the mutex, replacing any job the worker has not yet picked up. Work moves both out, hashes with
 * the lock released, stores the result and writes the eventfd. Take clears the eventfd and empties
 * the result slot. Start must run before Submit, and a job still queued when stopping is set is
 * never checked.
 */
#include "password_checker.h"

#include <string.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "password_hash.h"

namespace pelorin::refserver {

PasswordChecker::~PasswordChecker() {
    {
        const std::lock_guard lock(mutex);
        stopping = true;
    }
    wake.notify_one();
    if (worker.joinable()) worker.join();
    // Wipes a password that was submitted but never picked up by the worker.
    explicit_bzero(password.data(), password.size());
}

bool PasswordChecker::Start(std::string& error) {
    ready.Reset(::eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC));
    if (!ready.Valid()) {
        error = std::string("cannot make the password checker's event: ") + std::strerror(errno);
        return false;
    }
    worker = std::thread([this] { Work(); });
    return true;
}

void PasswordChecker::Submit(std::uint64_t connection, std::string secret, std::string hash) {
    {
        const std::lock_guard lock(mutex);
        explicit_bzero(password.data(), password.size());
        password = std::move(secret);
        job = Result{connection, false, std::move(hash)};
    }
    explicit_bzero(secret.data(), secret.size());
    wake.notify_one();
}

std::optional<PasswordChecker::Result> PasswordChecker::Take() {
    std::uint64_t count = 0;
    // The counter is read before the slot is emptied, so a result stored after this read writes
    // the eventfd again and is not left unsignalled; the read may also find nothing, and the slot
    // may be empty.
    [[maybe_unused]] const ssize_t n = ::read(ready.Get(), &count, sizeof count);
    const std::lock_guard lock(mutex);
    auto result = std::move(done);
    done.reset();
    return result;
}

void PasswordChecker::Work() {
    std::unique_lock lock(mutex);
    for (;;) {
        wake.wait(lock, [this] { return stopping || job.has_value(); });
        if (stopping) return;
        Result result = std::move(*job);
        job.reset();
        std::string secret = std::move(password);
        password.clear();
        lock.unlock();
        result.matched = PasswordMatches(secret, result.hash);
        explicit_bzero(secret.data(), secret.size());
        lock.lock();
        done = std::move(result);
        const std::uint64_t one = 1;
        [[maybe_unused]] const ssize_t n = ::write(ready.Get(), &one, sizeof one);
    }
}

}  // namespace pelorin::refserver
