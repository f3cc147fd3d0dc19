/*
 * Decides which queued admin password check runs next and when. Request queues a check with a
 * ready time built from its address's remembered failures and the connection's own. Start picks
 * among the ready checks and spends one token from a bucket that gains one every 250 ms. Finished
 * clears the running flag and records a failure. NextStart tells the caller when Start may next
 * give something; Start gives nothing until Finished ends the running check.
 */
#include "password_check_schedule.h"

#include <algorithm>

namespace pelorin::refserver {
namespace {

constexpr PasswordCheckSchedule::Milliseconds kRefillEvery{
    1000 / PasswordCheckSchedule::kChecksPerSecond};

}  // namespace

PasswordCheckSchedule::PasswordCheckSchedule(TimePoint now) : lastRefill(now) {}

int PasswordCheckSchedule::Effective(const Failures& record, TimePoint now) const {
    // Whole minutes since the last failure, each forgetting one: count 5 with the last failure 130
    // s ago gives 5 - 2 = 3.
    const auto forgotten = (now - record.last) / kForgetOneFailureAfter;
    return static_cast<int>(std::max<long long>(0, record.count - forgotten));
}

int PasswordCheckSchedule::FailuresOf(const std::string& address, TimePoint now) const {
    const auto found = failures.find(address);
    return found == failures.end() ? 0 : Effective(found->second, now);
}

PasswordCheckSchedule::Milliseconds PasswordCheckSchedule::HoldAfter(int count) {
    if (count < kFreeFailures) return Milliseconds(0);
    // Capped at 16 so the shift stays inside int; count 3 gives 125 ms, count 4 gives 250 ms, and
    // anything higher is held to kMaxHold.
    const int doublings = std::min(count - kFreeFailures, 16);
    return std::min<Milliseconds>(kFirstHold * (1 << doublings), kMaxHold);
}

PasswordCheckSchedule::Milliseconds PasswordCheckSchedule::Request(std::uint64_t connection,
                                                                   const std::string& address,
                                                                   int earlierFailures,
                                                                   TimePoint now) {
    // A connection has at most one queued check; a new request replaces its old one.
    Cancel(connection);
    const Milliseconds hold =
        HoldAfter(FailuresOf(address, now)) + kRetryHold * std::min(earlierFailures, 16);
    queue.push_back({connection, address, earlierFailures, now + hold, nextOrder++});
    return hold;
}

void PasswordCheckSchedule::Cancel(std::uint64_t connection) {
    std::erase_if(queue, [&](const Pending& r) { return r.connection == connection; });
}

PasswordCheckSchedule::Budget PasswordCheckSchedule::BudgetAt(TimePoint now) const {
    Budget budget{tokens, lastRefill};
    const auto refills = (now - lastRefill) / kRefillEvery;
    if (refills <= 0) return budget;
    budget.tokens = static_cast<int>(std::min<long long>(kBurstChecks, tokens + refills));
    // When the bucket fills, earning restarts at `now`; otherwise part of a token carries over.
    // With 1 token and the last refill 600 ms ago, tokens become 3 and `since` moves 500 ms,
    // keeping the 100 ms already earned.
    budget.since = budget.tokens == kBurstChecks ? now : lastRefill + refills * kRefillEvery;
    return budget;
}

void PasswordCheckSchedule::Refill(TimePoint now) {
    const Budget budget = BudgetAt(now);
    tokens = budget.tokens;
    lastRefill = budget.since;
}

int PasswordCheckSchedule::TokensNeeded(const Pending& request) {
    // A retry needs two tokens but Start takes only one, so a retry never spends the last token.
    return request.earlierFailures == 0 ? 1 : kReservedForFirstTries + 1;
}

PasswordCheckSchedule::TimePoint PasswordCheckSchedule::TokenTime(const Budget& budget,
                                                                  int needed) {
    if (budget.tokens >= needed) return budget.since;
    return budget.since + (needed - budget.tokens) * kRefillEvery;
}

bool PasswordCheckSchedule::Before(const Pending& a, const Pending& b, TimePoint now) const {
    const bool aFirst = a.earlierFailures == 0;
    const bool bFirst = b.earlierFailures == 0;
    if (aFirst != bFirst) return aFirst;
    // By hold, not by count: past the longest hold, an address with more guessers is not
    // put behind one with fewer (it may be the administrator's).
    const Milliseconds aHold = HoldAfter(FailuresOf(a.address, now));
    const Milliseconds bHold = HoldAfter(FailuresOf(b.address, now));
    if (aHold != bHold) return aHold < bHold;
    if (a.readyAt != b.readyAt) return a.readyAt < b.readyAt;
    return a.order < b.order;
}

std::optional<std::uint64_t> PasswordCheckSchedule::Start(TimePoint now) {
    if (running) return std::nullopt;
    Refill(now);
    auto best = queue.end();
    for (auto it = queue.begin(); it != queue.end(); ++it) {
        if (it->readyAt > now) continue;
        if (best == queue.end() || Before(*it, *best, now)) best = it;
    }
    // Every ready first try ranks above any retry, so a retry chosen here means no first try is
    // ready.
    if (best == queue.end() || tokens < TokensNeeded(*best)) return std::nullopt;
    --tokens;
    running = true;
    const std::uint64_t connection = best->connection;
    queue.erase(best);
    return connection;
}

void PasswordCheckSchedule::Finished(const std::string& address, bool matched, TimePoint now) {
    running = false;
    // A match does not clear the address's failures; they only decay with time.
    if (matched) return;
    auto found = failures.find(address);
    if (found == failures.end()) {
        MakeRoomForAddress(now);
        found = failures.emplace(address, Failures{}).first;
    }
    // Decayed before adding, so old failures do not pile up: count 3 from two minutes ago becomes
    // 1, then 2.
    found->second.count = Effective(found->second, now) + 1;
    found->second.last = now;
}

void PasswordCheckSchedule::MakeRoomForAddress(TimePoint now) {
    if (failures.size() < kMaxTrackedAddresses) return;
    // Drops fully forgotten addresses first; if the map is still full, it drops those with the
    // fewest failures, the oldest first on a tie, one at a time.
    std::erase_if(failures, [&](const auto& entry) { return Effective(entry.second, now) == 0; });
    while (failures.size() >= kMaxTrackedAddresses) {
        auto fewest = failures.begin();
        for (auto it = failures.begin(); it != failures.end(); ++it) {
            const int count = Effective(it->second, now);
            const int least = Effective(fewest->second, now);
            if (count < least || (count == least && it->second.last < fewest->second.last)) {
                fewest = it;
            }
        }
        failures.erase(fewest);
    }
}

PasswordCheckSchedule::TimePoint PasswordCheckSchedule::NextStart(TimePoint now) const {
    if (running) return TimePoint::max();
    const Budget budget = BudgetAt(now);
    TimePoint next = TimePoint::max();
    for (const auto& request : queue) {
        // A check can start at the later of its ready time and the time the bucket holds the
        // tokens it needs; with 0 tokens and 2 needed, that is `since` plus 500 ms.
        next = std::min(next, std::max(request.readyAt, TokenTime(budget, TokensNeeded(request))));
    }
    return next;
}

}  // namespace pelorin::refserver
