#pragma once

#include <chrono>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "admin_dialogue.h"
#include "listener.h"
#include "options.h"
#include "unique_fd.h"

namespace pelorin::refserver {

// The connection handling: one thread, one poll loop. Each connection gets at most one line
// handled per turn of the loop and its reading pauses while replies pile up unread, so a
// client that floods or stalls costs the others one short step at a time.
class Server {
public:
    using Clock = std::chrono::steady_clock;

    static constexpr std::size_t kMaxLineBytes = 4096;

    Server(const ServerOptions& options, ServerServices& services);
    Server(const Server&) = delete;
    Server& operator=(const Server&) = delete;
    ~Server();

    bool Start(std::string& error);
    // Serves until `stopFd` becomes readable; returns the process's exit code.
    int Run(int stopFd);

private:
    enum class Phase { kOpen, kClosing, kDraining, kDead };

    struct Connection {
        std::uint64_t id = 0;
        UniqueFd socket;
        std::string peer;
        std::unique_ptr<AdminDialogue> dialogue;
        std::string input;
        std::string output;
        Phase phase = Phase::kOpen;
        bool peerClosed = false;
        Clock::time_point lastLine;
        Clock::time_point drainDeadline;
        std::string closeReason;
    };

    void AcceptAll();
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

    bool restartPending = false;
    std::uint64_t restartRequester = 0;
    Clock::time_point restartDeadline;
};

}  // namespace pelorin::refserver
