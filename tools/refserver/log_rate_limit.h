#pragma once

#include <chrono>
#include <cstdint>
#include <string>
#include <string_view>

#include "server_log.h"

namespace pelorin::refserver {

// A token bucket for log lines: a burst, then a steady rate. Whoever floods the server with
// lines before logging in must not be able to fill the disk through the log, nor push real
// events out of what VLOG mails.
class LogRateLimit {
public:
    using Clock = std::chrono::steady_clock;

    // For one connection: enough for every line a real session writes before it logs in
    // (connect, HELO, ADMN, a wrong password or two, QUIT), with room to spare, then one line
    // a second.
    static constexpr int kBurstLines = 20;
    static constexpr std::chrono::milliseconds kRefillEvery{1000};
    // For what connections that never log in write when they come and go, and for refused
    // connections, all together: many consoles and probes fit; a flood of short connections
    // adds at most 20 lines a second (about 2 KB), so the log keeps half an hour of it.
    static constexpr int kSharedBurstLines = 200;
    static constexpr std::chrono::milliseconds kSharedRefillEvery{50};

    enum class Verdict { kWrite, kFirstDropped, kDropped };

    LogRateLimit(Clock::time_point now, int burstLines = kBurstLines,
                 std::chrono::milliseconds refillEvery = kRefillEvery);

    Verdict Take(Clock::time_point now);
    // Lines dropped since the last call, and starts counting again.
    std::uint64_t TakeDropped();

private:
    int burstLines;
    std::chrono::milliseconds refillEvery;
    int tokens;
    Clock::time_point lastRefill;
    std::uint64_t dropped = 0;
};

// The log of one connection: lines about what a client does before it has logged in are
// rate-limited; lines about commands run with the admin password, and the line that ends the
// connection, are always written. The first dropped line is replaced by a note that names the
// limit, and the count of dropped lines is written when the connection ends.
class ConnectionLog {
public:
    ConnectionLog(ServerLog& log, std::string peer);

    void Write(std::string_view text);
    void WriteAlways(std::string_view text);
    // `text` with the count of this connection's dropped lines, for the line that ends it.
    std::string LastText(std::string_view text);

    const std::string& Peer() const { return peer; }

private:
    ServerLog& log;
    std::string peer;
    LogRateLimit limit;
};

}  // namespace pelorin::refserver
