#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace pelorin::refserver {

// When each admin password check may run. Guessing is slowed three ways, none of which costs
// the administrator more than about a second:
// - after a few failures from an address, every check from it is held a while before it runs
//   (held whatever the password: a correct one answered early would tell a guesser that the
//   others were wrong before their hold was over). The hold doubles with each failure up to
//   kMaxHold, low enough that an administrator who shares the address still gets in;
//   failures are forgotten one every kForgetOneFailureAfter. A second or third try on one
//   connection is held kRetryHold more for each failure before it: a console makes a new
//   connection for every command, so only guessers retry on one;
// - the whole server checks at most kChecksPerSecond passwords a second (each costs a
//   yescrypt hash), one at a time;
// - the first try on a connection (how every login starts) goes before second and third
//   tries, the address with the shorter hold first, then the one that has waited longest; and second tries may not take the last kReservedForFirstTries checks of the
//   budget, so that a login never waits for the guessers' retries.
// Time is passed in, so that the policy can be driven by a made-up clock.
class PasswordCheckSchedule {
public:
    using Clock = std::chrono::steady_clock;
    using TimePoint = Clock::time_point;
    using Milliseconds = std::chrono::milliseconds;

    static constexpr int kFreeFailures = 3;
    static constexpr Milliseconds kFirstHold{125};
    static constexpr Milliseconds kMaxHold{250};
    static constexpr Milliseconds kRetryHold{1000};
    static constexpr Milliseconds kForgetOneFailureAfter{60000};
    static constexpr int kChecksPerSecond = 4;
    static constexpr int kBurstChecks = 4;
    static constexpr int kReservedForFirstTries = 1;
    // Addresses whose failures are remembered; beyond it the ones with the fewest go first.
    static constexpr std::size_t kMaxTrackedAddresses = 4096;

    explicit PasswordCheckSchedule(TimePoint now);

    // Queues a check for `connection` (one at a time per connection); `earlierFailures` are
    // the connection's own. Returns how long it is held before it may run.
    Milliseconds Request(std::uint64_t connection, const std::string& address,
                         int earlierFailures, TimePoint now);
    // Takes a queued check back (its connection ended).
    void Cancel(std::uint64_t connection);
    // The connection whose check is to run now, if any; it leaves the queue and uses the
    // budget. Nothing while a check is running.
    std::optional<std::uint64_t> Start(TimePoint now);
    // The running check has ended.
    void Finished(const std::string& address, bool matched, TimePoint now);
    // When Start may next give a check; TimePoint::max() when nothing can until one ends or
    // is requested.
    TimePoint NextStart(TimePoint now) const;

    int FailuresOf(const std::string& address, TimePoint now) const;
    static Milliseconds HoldAfter(int failures);
    std::size_t Queued() const { return queue.size(); }
    std::size_t TrackedAddresses() const { return failures.size(); }

private:
    struct Pending {
        std::uint64_t connection = 0;
        std::string address;
        int earlierFailures = 0;
        TimePoint readyAt;
        std::uint64_t order = 0;
    };
    struct Failures {
        int count = 0;
        TimePoint last;
    };

    // The check budget: whole checks left, and since when the next one is being earned.
    struct Budget {
        int tokens = 0;
        TimePoint since;
    };
    Budget BudgetAt(TimePoint now) const;
    void Refill(TimePoint now);
    static int TokensNeeded(const Pending& request);
    static TimePoint TokenTime(const Budget& budget, int needed);
    bool Before(const Pending& a, const Pending& b, TimePoint now) const;
    int Effective(const Failures& record, TimePoint now) const;
    void MakeRoomForAddress(TimePoint now);

    std::vector<Pending> queue;
    std::map<std::string, Failures> failures;
    int tokens = kBurstChecks;
    TimePoint lastRefill;
    bool running = false;
    std::uint64_t nextOrder = 0;
};

}  // namespace pelorin::refserver
