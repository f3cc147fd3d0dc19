#pragma once

#include <chrono>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "admin_dialogue.h"
#include "listener.h"
#include "log_rate_limit.h"
#include "options.h"
#include "unique_fd.h"

namespace pelorin::refserver {

// The connection handling: one thread, one poll loop. Each connection gets at most one line
// handled per turn of the loop and its reading pauses while replies pile up unread, so a
// client that floods or stalls costs the others one short step at a time.
//
// Clients that do not log in cannot keep the administrator out: a connection that has not
// given the admin password within the login time-out is closed whatever it sends; one address
// may hold only kMaxWaitingPerAddress connections that have not logged in; and when every
// place is taken, a newcomer takes the place of the connection that has waited longest
// without logging in, once that one has had `displaceAfter` to do so.
class Server {
public:
    using Clock = std::chrono::steady_clock;

    static constexpr std::size_t kMaxLineBytes = 4096;
    // A console runs one command at a time and a script a few: more connections from one
    // address that have not logged in are an attack on the others' places.
    static constexpr std::size_t kMaxWaitingPerAddress = 8;

    Server(const ServerOptions& options, ServerServices& services);
    Server(const Server&) = delete;
    Server& operator=(const Server&) = delete;
    ~Server();

    bool Start(std::string& error);
    // "ADDR:PORT" as bound, once started.
    const std::string& BoundName() const { return listener.BoundName(); }
    // Serves until `stopFd` becomes readable; returns the process's exit code.
    int Run(int stopFd);

private:
    enum class Phase { kOpen, kClosing, kDraining, kDead };

    struct Connection {
        std::uint64_t id = 0;
        UniqueFd socket;
        std::string peer;
        std::string address;  // the peer without its port
        std::unique_ptr<ConnectionLog> log;
        std::unique_ptr<AdminDialogue> dialogue;  // uses `log`: declared after it
        std::string input;
        std::string output;
        Phase phase = Phase::kOpen;
        bool peerClosed = false;
        Clock::time_point accepted;
        Clock::time_point lastLine;
        Clock::time_point drainDeadline;
        std::string closeReason;
    };

    void AcceptAll();
    // Empty when a newcomer from `address` may be served (possibly after displacing a
    // connection that waits for its login), otherwise the 421 line that refuses it.
    std::string Admit(const std::string& address, Clock::time_point now);
    // Closes the connection that has waited longest without logging in (from `address` only,
    // when given); false when none has waited `displaceAfter`.
    bool Displace(const std::string* address, Clock::time_point now);
    // Lines that belong to no connection that has logged in, under `sharedLog`.
    void LogShared(const std::string& peer, const std::string& text);
    static bool WaitsForLogin(const Connection& connection);
    Clock::time_point LoginDeadline(const Connection& connection) const;
    void ReadInput(Connection& connection);
    void Drain(Connection& connection);
    void HandleOneLine(Connection& connection);
    void SendOutput(Connection& connection);
    void BeginClosing(Connection& connection, const std::string& reply, const std::string& reason);
    void MarkDead(Connection& connection, const std::string& reason);
    void CheckTimers(Connection& connection, Clock::time_point now);
    void RemoveDead();
    void CloseAll(const std::string& reply, const std::string& reason);
    bool Restart();
    bool HasPendingLine(const Connection& connection) const;
    bool WantsInput(const Connection& connection) const;
    int PollTimeoutMs(Clock::time_point now) const;

    const ServerOptions& options;
    ServerServices& services;
    Listener listener;
    std::vector<std::unique_ptr<Connection>> connections;
    std::uint64_t nextConnectionId = 1;
    Clock::time_point acceptPausedUntil;
    // Refused connections and everything connections write before they log in share one
    // limit: each of them is cheap to make.
    LogRateLimit sharedLog;

    bool restartPending = false;
    std::uint64_t restartRequester = 0;
    Clock::time_point restartDeadline;
};

}  // namespace pelorin::refserver
