#include "log_rate_limit.h"

#include <algorithm>
#include <utility>

namespace pelorin::refserver {

LogRateLimit::LogRateLimit(Clock::time_point now, int burst, std::chrono::milliseconds refill)
    : burstLines(burst), refillEvery(refill), tokens(burst), lastRefill(now) {}

LogRateLimit::Verdict LogRateLimit::Take(Clock::time_point now) {
    const auto refills = (now - lastRefill) / refillEvery;
    if (refills > 0) {
        tokens = static_cast<int>(std::min<long long>(burstLines, tokens + refills));
        lastRefill += refills * refillEvery;
    }
    if (tokens > 0) {
        --tokens;
        return Verdict::kWrite;
    }
    return ++dropped == 1 ? Verdict::kFirstDropped : Verdict::kDropped;
}

std::uint64_t LogRateLimit::TakeDropped() {
    return std::exchange(dropped, 0);
}

ConnectionLog::ConnectionLog(ServerLog& serverLog, std::string peerName)
    : log(serverLog), peer(std::move(peerName)), limit(LogRateLimit::Clock::now()) {}

void ConnectionLog::Write(std::string_view text) {
    switch (limit.Take(LogRateLimit::Clock::now())) {
        case LogRateLimit::Verdict::kWrite:
            log.Write(peer, text);
            break;
        case LogRateLimit::Verdict::kFirstDropped:
            log.Write(peer, "log limit reached (" + std::to_string(LogRateLimit::kBurstLines) +
                                " lines, then one a second): further lines of this " +
                                "connection are counted, not written");
            break;
        case LogRateLimit::Verdict::kDropped:
            break;
    }
}

void ConnectionLog::WriteAlways(std::string_view text) {
    log.Write(peer, text);
}

std::string ConnectionLog::LastText(std::string_view text) {
    const std::uint64_t dropped = limit.TakeDropped();
    if (dropped == 0) return std::string(text);
    return std::string(text) + " (" + std::to_string(dropped) +
           " log lines of this connection dropped by the log limit)";
}

}  // namespace pelorin::refserver
