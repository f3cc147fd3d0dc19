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
#include "password_check_schedule.h"
#include "password_checker.h"
#include "unique_fd.h"

namespace pelorin::refserver {

// The connection handling: one thread, one poll loop. Each connection gets at most one line
// handled per turn of the loop and its reading pauses while replies pile up unread, so a
// client that floods or stalls costs the others one short step at a time.
//
// Clients that do not log in cannot keep the administrator out: a connection that has not
// given the admin password within the login time-out is closed whatever it sends, and a
// newcomer always gets a place unless every place is held by connections that have logged in
// (DecidePlace says whose place it takes). Admin passwords are checked on a thread of their
// own, when PasswordCheckSchedule allows.
class Server {
public:
    using Clock = std::chrono::steady_clock;

    static constexpr std::size_t kMaxLineBytes = 4096;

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
    enum class Check { kNone, kQueued, kRunning };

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
        Check check = Check::kNone;
        std::string password;  // while its check is queued or running
    };

    void AcceptAll();
    // True when a newcomer from `address` may be served, possibly after displacing a
    // connection that waits for its login.
    bool Admit(const std::string& address);
    void Displace(std::uint64_t id);
    Connection* Find(std::uint64_t id);
    void QueueCheck(Connection& connection);
    void StartChecks();
    void TakeCheckResult();
    void DropCheck(Connection& connection);
    // The server's own doings (listening, restart, stop), kept with the administrator's.
    void LogEvent(const std::string& text);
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
    PasswordCheckSchedule checkSchedule;
    PasswordChecker checker;
    std::string runningCheckAddress;

    bool restartPending = false;
    std::uint64_t restartRequester = 0;
    Clock::time_point restartDeadline;
};

}  // namespace pelorin::refserver
