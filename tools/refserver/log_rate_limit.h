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

    // kFirstDropped: write the note that the limit is reached instead of the line (the note
    // uses the line's place in the allowance).
    enum class Verdict { kWrite, kFirstDropped, kDropped };

    LogRateLimit(Clock::time_point now, int burstLines = kBurstLines,
                 std::chrono::milliseconds refillEvery = kRefillEvery);
    // The limit shared by all clients that have not logged in.
    static LogRateLimit ForAllClients(Clock::time_point now) {
        return LogRateLimit(now, kSharedBurstLines, kSharedRefillEvery);
    }

    Verdict Take(Clock::time_point now);
    // Lines dropped since the last call, and starts counting again.
    std::uint64_t TakeDropped();

private:
    int burstLines;
    std::chrono::milliseconds refillEvery;
    int tokens;
    Clock::time_point lastRefill;
    std::uint64_t dropped = 0;
    bool limited = false;  // lines have been dropped since the bucket was last full
};

// Writes `text` for `peer` under the limit shared by everything that has not logged in; the
// last line within it is replaced by a note naming the limit, and the next line written says
// how many were dropped before it.
void WriteUnderSharedLimit(ServerLog& log, LogRateLimit& shared, std::string_view peer,
                           std::string_view text);

// The log of one connection. Until the admin password is accepted its lines are under two
// limits: its own, and the one shared by every connection that has not logged in (a flood of
// short connections would otherwise bring a fresh allowance each). After that, lines about
// commands are always written, and the rest only under the connection's own limit. The count
// of its dropped lines goes into its last line.
class ConnectionLog {
public:
    // `shared` outlives the connection.
    ConnectionLog(ServerLog& log, LogRateLimit& shared, std::string peer);

    void Write(std::string_view text);
    void WriteAlways(std::string_view text);
    // The line that ends the connection.
    void WriteLast(std::string_view text);
    void MarkLoggedIn() { loggedIn = true; }

private:
    void WriteUnderSharedLimitUntilLogin(std::string_view text);

    ServerLog& log;
    LogRateLimit& shared;
    std::string peer;
    LogRateLimit limit;
    bool loggedIn = false;
};

}  // namespace pelorin::refserver
