/*
 * Token-bucket limits on log lines: one per connection, and one shared by all connections not
 * logged in. Take refills the whole intervals elapsed and spends a token per line. The line that
 * would use the last token is reported as kFirstDropped, so the caller writes a notice in its
 * place. ConnectionLog::Write passes each line through its own limit first and then, until login,
 * through the shared one. WriteAlways bypasses both limits, and WriteLast skips the connection's
 * own.
 */
#include "log_rate_limit.h"

#include <algorithm>
#include <utility>

namespace pelorin::refserver {

// The bucket starts full at `now`.
LogRateLimit::LogRateLimit(Clock::time_point now, int burst, std::chrono::milliseconds refill)
    : burstLines(burst), refillEvery(refill), tokens(burst), lastRefill(now) {}

LogRateLimit::Verdict LogRateLimit::Take(Clock::time_point now) {
    // Counts whole intervals only and advances lastRefill by exactly that much, so the remainder
    // carries over. With 1000 ms intervals and 2500 ms elapsed, 2 tokens are added and 500 ms
    // carry; tokens never exceed the burst.
    const auto refills = (now - lastRefill) / refillEvery;
    if (refills > 0) {
        tokens = static_cast<int>(std::min<long long>(burstLines, tokens + refills));
        lastRefill += refills * refillEvery;
    }
    // The note that the limit is reached comes once a flood, not after every refill.
    if (tokens == burstLines) limited = false;
    // When the bucket is empty, the line is only counted.
    if (tokens == 0) {
        ++dropped;
        return Verdict::kDropped;
    }
    --tokens;
    // The note is a line too: it takes the last line of the allowance, in place of the line
    // that would have used it.
    if (tokens == 0 && !limited) {
        limited = true;
        ++dropped;
        return Verdict::kFirstDropped;
    }
    return Verdict::kWrite;
}

// Returns the count and resets it, so each drop is reported once.
std::uint64_t LogRateLimit::TakeDropped() {
    return std::exchange(dropped, 0);
}

void WriteUnderSharedLimit(ServerLog& log, LogRateLimit& shared, std::string_view peer,
                           std::string_view text) {
    // The first line that gets through reports how many were dropped before it. That count
    // includes the slot taken by the notice.
    switch (shared.Take(LogRateLimit::Clock::now())) {
        case LogRateLimit::Verdict::kWrite:
            if (const auto dropped = shared.TakeDropped(); dropped > 0) {
                log.Write(peer, std::string(text) + " (" + std::to_string(dropped) +
                                    " lines of clients not logged in were dropped before this)");
            } else {
                log.Write(peer, text);
            }
            break;
        case LogRateLimit::Verdict::kFirstDropped:
            // The notice is not tied to one client, so it is logged under "-".
            log.Write("-", "log limit reached for clients not logged in (" +
                               std::to_string(LogRateLimit::kSharedBurstLines) +
                               " lines, then one every " +
                               std::to_string(LogRateLimit::kSharedRefillEvery.count()) +
                               " ms): further lines are counted, not written");
            break;
        case LogRateLimit::Verdict::kDropped:
            break;
    }
}

// This connection's own bucket starts full when the connection is set up.
ConnectionLog::ConnectionLog(ServerLog& serverLog, LogRateLimit& sharedLimit, std::string peerName)
    : log(serverLog),
      shared(sharedLimit),
      peer(std::move(peerName)),
      limit(LogRateLimit::Clock::now()) {}

void ConnectionLog::Write(std::string_view text) {
    switch (limit.Take(LogRateLimit::Clock::now())) {
        case LogRateLimit::Verdict::kWrite:
            // A line passed by the connection's limit still faces the shared one until login.
            WriteUnderSharedLimitUntilLogin(text);
            break;
        case LogRateLimit::Verdict::kFirstDropped:
            // The notice of the connection's own limit is itself subject to the shared limit
            // before login.
            WriteUnderSharedLimitUntilLogin(
                "log limit reached (" + std::to_string(LogRateLimit::kBurstLines) +
                " lines, then one a second): further lines of this connection are counted, " +
                "not written");
            break;
        case LogRateLimit::Verdict::kDropped:
            break;
    }
}

void ConnectionLog::WriteAlways(std::string_view text) {
    // Bypasses both limits; only the log kind depends on whether the connection has logged in.
    log.Write(peer, text, loggedIn ? LogKind::kAdministrator : LogKind::kClient);
}

// Takes no token from the connection's limit, so this line is never dropped by it. It carries the
// count of lines that limit dropped, but still faces the shared limit before login.
void ConnectionLog::WriteLast(std::string_view text) {
    std::string last(text);
    if (const std::uint64_t dropped = limit.TakeDropped(); dropped > 0) {
        last += " (" + std::to_string(dropped) +
                " log lines of this connection dropped by the log limit)";
    }
    WriteUnderSharedLimitUntilLogin(last);
}

// Once loggedIn is set, lines skip the shared limit and are logged as the administrator's.
void ConnectionLog::WriteUnderSharedLimitUntilLogin(std::string_view text) {
    if (loggedIn) {
        log.Write(peer, text, LogKind::kAdministrator);
    } else {
        WriteUnderSharedLimit(log, shared, peer, text);
    }
}

}  // namespace pelorin::refserver
