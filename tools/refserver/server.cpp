/*
 * Serves every admin connection from one thread in a poll loop that also watches a stop
 * descriptor, the listener and the password checker's eventfd. Each pass reads and sends what poll
 * reports, then handles at most one line per open connection, flushes replies, applies timers,
 * erases dead connections, starts a queued password check and carries out a pending restart. A
 * connection moves from kOpen to kClosing while its last output goes out, to kDraining once its
 * write side is shut, and to kDead, which is erased at the end of the pass. A line that needs the
 * password makes QueueCheck ask checkSchedule for a turn; StartChecks hands it to the checker and
 * TakeCheckResult feeds the answer back to the dialogue. New connections are admitted or refused
 * through DecidePlace.
 */
#include "server.h"

#include <poll.h>
#include <string.h>
#include <sys/socket.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <string>
#include <string_view>

#include "place_policy.h"
#include "signal_pipe.h"

namespace pelorin::refserver {
namespace {

using std::chrono::milliseconds;

// How long a closing connection may take to read its last reply and hang up.
constexpr milliseconds kCloseLinger{2000};
// How long a restart waits for the connection that asked for it to say QUIT.
constexpr milliseconds kRestartGrace{2000};
// Replies waiting to be read beyond this stop the handling of further lines.
constexpr std::size_t kMaxPendingOutput = 64 * 1024;
// One recv of this size per readiness report, so each pass reads a bounded amount from each
// connection.
constexpr std::size_t kReadChunk = 4096;
// After accept() runs out of descriptors, how long to leave the listener alone.
constexpr milliseconds kAcceptPause{100};

// EINTR counts as would-block: the call is simply retried on a later pass instead of failing the
// connection.
bool WouldBlock(int error) {
    return error == EAGAIN || error == EWOULDBLOCK || error == EINTR;
}

// A last line to a connection that is closed right after: what the socket cannot take at once
// is lost rather than waited for.
void SendLastLine(int fd, std::string_view line) {
    [[maybe_unused]] const ssize_t sent =
        ::send(fd, line.data(), line.size(), MSG_NOSIGNAL | MSG_DONTWAIT);
}

// "ADDR" of "ADDR:PORT" or "[ADDR]:PORT".
std::string AddressOf(const std::string& peer) {
    return peer.substr(0, peer.rfind(':'));
}

}  // namespace

Server::Server(const ServerOptions& serverOptions, ServerServices& serverServices)
    : options(serverOptions),
      services(serverServices),
      listener(serverOptions.listenHost, serverOptions.listenPort),
      sharedLog(LogRateLimit::ForAllClients(Clock::now())),
      checkSchedule(Clock::now()) {}

// Measured from accept, so lines sent meanwhile do not move it: accepted at T with
// loginTimeoutSeconds 30, the deadline is T+30s.
Server::Clock::time_point Server::LoginDeadline(const Connection& connection) const {
    return connection.accepted + std::chrono::seconds(options.loginTimeoutSeconds);
}

Server::~Server() = default;

// Must succeed before Run, which polls both the checker's descriptor and the listener; when the
// checker fails the listener is not opened.
bool Server::Start(std::string& error) {
    if (!checker.Start(error) || !listener.Open(error)) return false;
    LogEvent("listening on " + listener.BoundName());
    return true;
}

// Returns 0 when the stop descriptor fires and 1 when poll or a restart fails.
int Server::Run(int stopFd) {
    std::vector<pollfd> polled;
    std::vector<Connection*> polledConnections;
    for (;;) {
        const auto now = Clock::now();
        polled.clear();
        polledConnections.clear();
        // The first three entries keep fixed places (stop, listener, checker), so connection i is
        // entry i+3 and polledConnections[i].
        polled.push_back({stopFd, POLLIN, 0});
        const bool listening = listener.IsOpen() && now >= acceptPausedUntil;
        // A negative descriptor is ignored by poll, which pauses accepting without shifting the
        // other entries.
        polled.push_back({listening ? listener.Fd() : -1, POLLIN, 0});
        polled.push_back({checker.Fd(), POLLIN, 0});
        for (const auto& connection : connections) {
            short events = 0;
            if (WantsInput(*connection)) events |= POLLIN;
            if (!connection->output.empty()) events |= POLLOUT;
            // Even with no events requested, poll still reports POLLHUP and POLLERR for this
            // descriptor.
            polled.push_back({connection->socket.Get(), events, 0});
            polledConnections.push_back(connection.get());
        }

        const int ready = ::poll(polled.data(), polled.size(), PollTimeoutMs(now));
        if (ready < 0 && errno != EINTR) {
            LogEvent(std::string("poll failed: ") + std::strerror(errno));
            CloseAll("421 Server shutting down", "server failure");
            return 1;
        }

        // Stopping wins over every other event in the same pass.
        if (ready > 0 && (polled[0].revents & POLLIN) != 0) {
            const std::string signal = SignalPipe::TakeSignalName(stopFd);
            CloseAll("421 Server shutting down", "server stopping");
            LogEvent("stopped by " + signal);
            return 0;
        }
        // The check result is taken before accepting, so Admit's view of who still waits for login
        // already includes it.
        if (ready > 0 && (polled[2].revents & POLLIN) != 0) TakeCheckResult();
        if (ready > 0 && (polled[1].revents & POLLIN) != 0) AcceptAll();

        // The pointers stay valid here: connections holds unique_ptrs, and nothing is erased
        // before RemoveDead; connections accepted in this pass are not among them.
        for (std::size_t i = 0; ready > 0 && i < polledConnections.size(); ++i) {
            Connection& connection = *polledConnections[i];
            const short revents = polled[i + 3].revents;
            if ((revents & POLLOUT) != 0) SendOutput(connection);
            if ((revents & (POLLIN | POLLHUP | POLLERR)) != 0) {
                // A kClosing connection's input is not read; only draining connections read, to
                // see the hang-up.
                if (connection.phase == Phase::kOpen)
                    ReadInput(connection);
                else if (connection.phase == Phase::kDraining)
                    Drain(connection);
            }
        }

        const auto after = Clock::now();
        for (const auto& connection : connections) {
            // While a check is queued or running no further line is handled, so the dialogue
            // answers the password before anything sent after it.
            if (connection->phase == Phase::kOpen && connection->check != Check::kNone) {
                // Nobody is left to answer: the check is not worth its hash.
                if (connection->peerClosed) MarkDead(*connection, "peer closed during login");
            } else if (connection->phase == Phase::kOpen &&
                       connection->output.size() < kMaxPendingOutput) {
                // At most one line per connection per pass keeps one busy client from starving the
                // others.
                HandleOneLine(*connection);
            }
            // Sends what the line or check result just produced without waiting for another poll.
            if (!connection->output.empty()) SendOutput(*connection);
            CheckTimers(*connection, after);
        }
        RemoveDead();
        // Runs after lines are handled, so a check queued in this pass can start at once.
        StartChecks();

        // The restart waits until the requesting connection has been erased (after its own close)
        // or the grace period ends.
        if (restartPending) {
            const bool requesterGone =
                std::none_of(connections.begin(), connections.end(),
                             [&](const auto& c) { return c->id == restartRequester; });
            if ((requesterGone || Clock::now() >= restartDeadline) && !Restart()) return 1;
        }
    }
}

void Server::AcceptAll() {
    for (;;) {
        sockaddr_storage address{};
        socklen_t length = sizeof address;
        const int fd = ::accept4(listener.Fd(), reinterpret_cast<sockaddr*>(&address), &length,
                                 SOCK_NONBLOCK | SOCK_CLOEXEC);
        // Connections reset before they were accepted give ECONNABORTED and are skipped; any other
        // error pauses the listener, since a listener that stays readable would wake poll at once
        // on every pass.
        if (fd < 0) {
            if (WouldBlock(errno) || errno == ECONNABORTED) return;
            LogShared("-", std::string("accept failed: ") + std::strerror(errno));
            acceptPausedUntil = Clock::now() + kAcceptPause;
            return;
        }
        UniqueFd socket(fd);
        const std::string peer = NumericName(&address, length);
        const std::string peerAddress = AddressOf(peer);
        const auto now = Clock::now();
        // Admit may mark another waiter dead to make room; that one is erased at the end of the
        // pass.
        if (!Admit(peerAddress)) {
            SendLastLine(fd, "421 Too many connections, try again later\r\n");
            ::shutdown(fd, SHUT_RDWR);
            LogShared(peer, "refused: Too many connections, try again later: 421");
            continue;
        }
        auto connection = std::make_unique<Connection>();
        // Ids only grow, which DecidePlace relies on to find the longest waiter.
        connection->id = nextConnectionId++;
        connection->socket = std::move(socket);
        connection->peer = peer;
        connection->address = peerAddress;
        connection->log = std::make_unique<ConnectionLog>(services.log, sharedLog, peer);
        // With kDeferred the dialogue does not hash the password itself; it asks for a check
        // through checkPassword, handled in HandleOneLine.
        connection->dialogue = std::make_unique<AdminDialogue>(services, *connection->log,
                                                               PasswordChecks::kDeferred);
        connection->accepted = now;
        // The idle timer starts at accept.
        connection->lastLine = now;
        connection->output = AdminDialogue::Greeting();
        connection->log->Write("connected: 220");
        // A send failure here marks the connection dead; it is still added and is erased at the
        // end of the pass.
        SendOutput(*connection);
        connections.push_back(std::move(connection));
    }
}

// Connections that are closing or draining no longer count as waiting, so they cannot be chosen
// for displacement.
bool Server::WaitsForLogin(const Connection& connection) {
    return connection.phase == Phase::kOpen && !connection.dialogue->LoggedIn();
}

// A connection whose password is being checked still counts as waiting and can be displaced;
// MarkDead then drops its check.
bool Server::Admit(const std::string& address) {
    std::vector<Waiter> waiting;
    std::size_t held = 0;
    for (const auto& connection : connections) {
        // Closing connections count too: each holds a descriptor until it is gone.
        if (connection->phase != Phase::kDead) ++held;
        if (WaitsForLogin(*connection)) waiting.push_back({connection->id, connection->address});
    }
    const PlaceLimits limits{static_cast<std::size_t>(options.maxClients),
                             static_cast<std::size_t>(options.maxWaitingPerAddress)};
    const PlaceDecision decision = DecidePlace(waiting, held, address, limits);
    if (decision.kind == PlaceDecision::Kind::kDisplace) Displace(decision.displaced);
    return decision.kind != PlaceDecision::Kind::kRefuse;
}

// The displaced connection is marked dead at once rather than drained, so its place is free by the
// end of the pass; an unknown id does nothing.
void Server::Displace(std::uint64_t id) {
    Connection* waiter = Find(id);
    if (waiter == nullptr) return;
    SendLastLine(waiter->socket.Get(),
                 "421 Too many connections, closing the oldest one not logged in\r\n");
    waiter->log->Write("displaced by a newer client: 421");
    MarkDead(*waiter, "displaced while not logged in");
}

Server::Connection* Server::Find(std::uint64_t id) {
    for (const auto& connection : connections) {
        if (connection->id == id) return connection.get();
    }
    return nullptr;
}

// The password leaves the dialogue and stays in the connection until the result arrives or
// DropCheck wipes it; checkSchedule may hold the check after recent failed logins.
void Server::QueueCheck(Connection& connection) {
    connection.password = connection.dialogue->TakePassword();
    connection.check = Check::kQueued;
    const auto hold = checkSchedule.Request(connection.id, connection.address,
                                            connection.dialogue->FailedLogins(), Clock::now());
    if (hold.count() > 0) {
        connection.log->Write("password check held " + std::to_string(hold.count()) +
                              " ms after recent failures from this address");
    }
}

// Checks are handed over one at a time, as the schedule allows; checker.Submit replaces any job
// its worker has not yet picked up.
void Server::StartChecks() {
    const auto id = checkSchedule.Start(Clock::now());
    if (!id) return;
    Connection* connection = Find(*id);
    if (connection == nullptr || connection->check != Check::kQueued) {
        // Cannot happen (an ended connection's check is cancelled), but never leave the
        // schedule waiting for a check that was not handed over.
        checkSchedule.Finished("", true, Clock::now());
        return;
    }
    connection->check = Check::kRunning;
    // Kept apart from the connection because the connection may be gone when the result comes
    // back, and the schedule still needs the address.
    runningCheckAddress = connection->address;
    checker.Submit(connection->id, connection->password, services.store.AdminHash());
}

void Server::TakeCheckResult() {
    // Take can come back empty, for instance when the eventfd was readable but the result was
    // already taken.
    const auto result = checker.Take();
    if (!result) return;
    // The schedule learns of the result before the connection is looked up, so an ended connection
    // does not leave it waiting.
    checkSchedule.Finished(runningCheckAddress, result->matched, Clock::now());
    Connection* connection = Find(result->connection);
    if (connection == nullptr || connection->check != Check::kRunning) return;
    // The hash the check used is compared with the current one; on a change the password is kept
    // and queued again.
    if (result->hash != services.store.AdminHash()) {
        // The admin password changed while it was checked: check against the new one.
        connection->check = Check::kQueued;
        checkSchedule.Request(connection->id, connection->address,
                              connection->dialogue->FailedLogins(), Clock::now());
        return;
    }
    explicit_bzero(connection->password.data(), connection->password.size());
    connection->password.clear();
    connection->check = Check::kNone;
    // The idle timer restarts from the reply, not from when the password was sent.
    connection->lastLine = Clock::now();
    LineOutcome outcome = connection->dialogue->PasswordChecked(result->matched);
    connection->output += outcome.reply;
    // The reply has already been queued above, so BeginClosing gets an empty one and logs nothing
    // of its own.
    if (outcome.close) BeginClosing(*connection, "", outcome.closeReason);
    SendOutput(*connection);
}

void Server::DropCheck(Connection& connection) {
    if (connection.check == Check::kQueued) checkSchedule.Cancel(connection.id);
    // A running check ends on its own; its result then finds no connection.
    connection.check = Check::kNone;
    explicit_bzero(connection.password.data(), connection.password.size());
    connection.password.clear();
}

void Server::LogEvent(const std::string& text) {
    services.log.Write("-", text, LogKind::kAdministrator);
}

void Server::LogShared(const std::string& peer, const std::string& text) {
    WriteUnderSharedLimit(services.log, sharedLog, peer, text);
}

// kMaxLineBytes+1 allows a line of full length plus its '\r' while the '\n' is still on its way;
// with N = kMaxLineBytes, N+2 bytes and no newline can no longer be a valid line.
bool Server::HasPendingLine(const Connection& connection) const {
    return connection.input.find('\n') != std::string::npos ||
           connection.input.size() > kMaxLineBytes + 1;
}

// Open connections stop reading while a full line waits or replies pile up, which slows a client
// that sends faster than it reads; draining ones always read, to see the hang-up.
bool Server::WantsInput(const Connection& connection) const {
    if (connection.phase == Phase::kDraining) return true;
    return connection.phase == Phase::kOpen && !connection.peerClosed &&
           !HasPendingLine(connection) && connection.output.size() < kMaxPendingOutput;
}

void Server::ReadInput(Connection& connection) {
    // poll reports POLLHUP or POLLERR even for connections that did not ask for input, so the same
    // conditions are checked again here.
    if (connection.peerClosed || HasPendingLine(connection)) return;
    char buffer[kReadChunk];
    const ssize_t n = ::recv(connection.socket.Get(), buffer, sizeof buffer, MSG_DONTWAIT);
    if (n < 0) {
        if (!WouldBlock(errno))
            MarkDead(connection, std::string("receive failed: ") + std::strerror(errno));
        return;
    }
    if (n == 0) {
        // Lines that came before the hang-up are still handled, then the connection ends.
        connection.peerClosed = true;
        return;
    }
    connection.input.append(buffer, static_cast<std::size_t>(n));
}

// Whatever arrives is discarded; only the hang-up (0) or a real error ends the connection.
void Server::Drain(Connection& connection) {
    char buffer[kReadChunk];
    const ssize_t n = ::recv(connection.socket.Get(), buffer, sizeof buffer, MSG_DONTWAIT);
    if (n == 0 || (n < 0 && !WouldBlock(errno))) MarkDead(connection, connection.closeReason);
}

// Also ends connections whose input cannot form a line: too long with no newline, or a partial
// line after the peer closed.
void Server::HandleOneLine(Connection& connection) {
    const std::size_t end = connection.input.find('\n');
    if (end == std::string::npos) {
        if (connection.input.size() > kMaxLineBytes + 1) {
            connection.input.clear();
            BeginClosing(connection, "500 Line too long", "line too long");
        } else if (connection.peerClosed) {
            MarkDead(connection, "peer closed");
        }
        return;
    }
    std::string line = connection.input.substr(0, end);
    // The '\n' is removed with the line; a '\r' before it is dropped next, so both "\r\n" and "\n"
    // endings are accepted.
    connection.input.erase(0, end + 1);
    if (!line.empty() && line.back() == '\r') line.pop_back();
    // A line of kMaxLineBytes+1 without '\r' still passes HasPendingLine and is caught here.
    if (line.size() > kMaxLineBytes) {
        connection.input.clear();
        BeginClosing(connection, "500 Line too long", "line too long");
        return;
    }
    connection.lastLine = Clock::now();

    LineOutcome outcome = connection.dialogue->HandleLine(line);
    // No reply is queued now; it comes from TakeCheckResult once the check is done.
    if (outcome.checkPassword) {
        QueueCheck(connection);
        return;
    }
    connection.output += outcome.reply;
    // Only the first request counts while a restart is pending.
    if (outcome.restart && !restartPending) {
        restartPending = true;
        restartRequester = connection.id;
        restartDeadline = Clock::now() + kRestartGrace;
    }
    if (outcome.close) BeginClosing(connection, "", outcome.closeReason);
}

// Partial sends drop only the bytes sent; the loop stops on would-block, an error or death.
void Server::SendOutput(Connection& connection) {
    while (!connection.output.empty() && connection.phase != Phase::kDead) {
        const ssize_t n = ::send(connection.socket.Get(), connection.output.data(),
                                 connection.output.size(), MSG_NOSIGNAL | MSG_DONTWAIT);
        if (n < 0) {
            if (!WouldBlock(errno))
                MarkDead(connection, std::string("send failed: ") + std::strerror(errno));
            return;
        }
        connection.output.erase(0, static_cast<std::size_t>(n));
    }
    // The linger restarts here, so draining gets its full kCloseLinger after the last byte went
    // out.
    if (connection.output.empty() && connection.phase == Phase::kClosing) {
        // Hang up our side, then read until the client does the same, so that our last
        // reply is not lost to a reset caused by unread input.
        ::shutdown(connection.socket.Get(), SHUT_WR);
        connection.phase = Phase::kDraining;
        connection.drainDeadline = Clock::now() + kCloseLinger;
    }
}

void Server::BeginClosing(Connection& connection, const std::string& reply,
                          const std::string& reason) {
    // Only open connections can start closing, so a second call keeps the first reason and
    // deadline.
    if (connection.phase != Phase::kOpen) return;
    DropCheck(connection);
    if (!reply.empty()) {
        connection.output += reply + "\r\n";
        connection.log->Write(reason + ": " + reply.substr(0, 3));
    }
    connection.phase = Phase::kClosing;
    connection.closeReason = reason;
    // The deadline also covers kClosing, so a client that never reads its last reply does not keep
    // the connection forever.
    connection.drainDeadline = Clock::now() + kCloseLinger;
    SendOutput(connection);
}

// Repeated calls do nothing; the socket stays until RemoveDead erases the connection.
void Server::MarkDead(Connection& connection, const std::string& reason) {
    if (connection.phase == Phase::kDead) return;
    DropCheck(connection);
    connection.phase = Phase::kDead;
    connection.log->WriteLast("disconnected: " + reason);
}

// The login time-out is checked before the idle one, so a client that never logs in is closed for
// that reason.
void Server::CheckTimers(Connection& connection, Clock::time_point now) {
    switch (connection.phase) {
        case Phase::kOpen:
            // While its password is checked the client waits for us, not we for it: only the
            // login time-out applies.
            if (!connection.dialogue->LoggedIn() && now >= LoginDeadline(connection)) {
                // Whatever it sends: lines keep the idle timer going, not this one.
                BeginClosing(connection, "421 Login time-out, closing connection",
                             "login time-out");
            } else if (connection.check == Check::kNone &&
                       now - connection.lastLine >=
                           std::chrono::seconds(options.idleTimeoutSeconds)) {
                BeginClosing(connection, "421 Idle time-out, closing connection", "idle time-out");
            }
            break;
        case Phase::kClosing:
        case Phase::kDraining:
            if (now >= connection.drainDeadline) MarkDead(connection, connection.closeReason);
            break;
        case Phase::kDead:
            break;
    }
}

void Server::RemoveDead() {
    std::erase_if(connections, [](const auto& c) { return c->phase == Phase::kDead; });
}

// Finds the earliest deadline among connections, the restart, the next check start and the accept
// pause, starting from the idle time-out; returns 0 when work already waits, so the pass that
// handles it runs without blocking.
int Server::PollTimeoutMs(Clock::time_point now) const {
    Clock::time_point next = now + std::chrono::seconds(options.idleTimeoutSeconds);
    for (const auto& connection : connections) {
        if (connection->phase == Phase::kOpen && connection->check != Check::kNone) {
            // The next pass marks this connection dead, so it should come at once.
            if (connection->peerClosed) return 0;
            if (!connection->dialogue->LoggedIn())
                next = std::min(next, LoginDeadline(*connection));
        } else if (connection->phase == Phase::kOpen) {
            const bool canHandle = connection->output.size() < kMaxPendingOutput;
            // A peer that has hung up must still have its remaining lines handled or be ended,
            // which the next pass does.
            if ((HasPendingLine(*connection) && canHandle) || connection->peerClosed) return 0;
            next = std::min(
                next, connection->lastLine + std::chrono::seconds(options.idleTimeoutSeconds));
            if (!connection->dialogue->LoggedIn())
                next = std::min(next, LoginDeadline(*connection));
        } else if (connection->phase != Phase::kDead) {
            next = std::min(next, connection->drainDeadline);
        }
    }
    if (restartPending) next = std::min(next, restartDeadline);
    next = std::min(next, checkSchedule.NextStart(now));
    if (now < acceptPausedUntil) next = std::min(next, acceptPausedUntil);
    if (next <= now) return 0;
    // Round up, so that the loop does not wake just before a deadline and spin.
    const auto wait = std::chrono::ceil<milliseconds>(next - now).count();
    // Example: 1.2 ms to the next deadline gives 2; waits are capped at one minute.
    return static_cast<int>(std::min<long long>(wait, 60 * 1000));
}

// Only open connections get the last line; closing ones already have one queued. clear() destroys
// every connection at once instead of waiting for RemoveDead.
void Server::CloseAll(const std::string& reply, const std::string& reason) {
    const std::string line = reply + "\r\n";
    for (const auto& connection : connections) {
        if (connection->phase == Phase::kOpen) SendLastLine(connection->socket.Get(), line);
        MarkDead(*connection, reason);
    }
    connections.clear();
}

// Load failure keeps serving the data in memory; only failing to listen again ends Run with 1.
bool Server::Restart() {
    restartPending = false;
    LogEvent("restarting");
    CloseAll("421 Server restarting", "server restarting");
    listener.Close();
    std::string error;
    if (services.store.Load(error)) {
        LogEvent("data reloaded: " + std::to_string(services.store.AccountNames().size()) + " accounts");
    } else {
        LogEvent("reload failed, keeping the data in memory: " + error);
    }
    if (!listener.Open(error)) {
        LogEvent("cannot listen again: " + error);
        return false;
    }
    LogEvent("restarted, listening on " + listener.BoundName());
    return true;
}

}  // namespace pelorin::refserver
