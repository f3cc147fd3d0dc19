/*
 * Runs a scripted TCP peer for tests on a background thread: Start spawns Serve, which accepts a
 * client on the loopback listener made in the constructor and walks the steps vector through
 * PlayStep, each step either reading a line or writing bytes. Every byte read goes both into
 * pending, which Expect steps consume, and into received, which the test reads through the mutex
 * along with captured lines, the first failure and the scriptFinished flag. MarkScriptDone wakes
 * WaitForScript once the steps end or fail. The thread then keeps reading until the client closes
 * or Stop sets stopping, which the waiting loops recheck at least every kTickMs.
 */
#include "support/script_server.h"

#include <algorithm>
#include <cerrno>
#include <chrono>

#ifdef _WIN32
#include <winsock2.h>
#include <ws2tcpip.h>
#else
#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <sys/select.h>
#include <sys/socket.h>
#include <unistd.h>
#endif

namespace pelorin::testing {
namespace {

// Total time one Expect or ExpectAnyLine step may wait for a whole line, counted once per line and
// not per read.
constexpr int kExpectTimeoutMs = 20000;
// Poll slice for accepts, reads, silences and Windows send retries; each of these loops rechecks
// stopping after at most one slice.
constexpr int kTickMs = 20;

#ifdef _WIN32
using Native = SOCKET;
constexpr int kShutdownSend = SD_SEND;
void CloseNative(std::intptr_t s) {
    ::closesocket(static_cast<Native>(s));
}
// On Windows the accepted socket becomes non-blocking, so a plain recv reports WSAEWOULDBLOCK
// instead of waiting and SendEverything must retry when the send buffer is full.
void SetNonBlocking(std::intptr_t s) {
    u_long on = 1;
    ::ioctlsocket(static_cast<Native>(s), FIONBIO, &on);
}
#else
using Native = int;
constexpr int kShutdownSend = SHUT_WR;
void CloseNative(std::intptr_t s) {
    ::close(static_cast<Native>(s));
}
void SetNonBlocking(std::intptr_t) {}  // recv uses MSG_DONTWAIT instead
#endif

Native AsNative(std::intptr_t s) {
    return static_cast<Native>(s);
}

// Waits up to ms for the socket to become readable.
bool WaitReadable(std::intptr_t s, int ms) {
    fd_set readable;
    FD_ZERO(&readable);
    FD_SET(AsNative(s), &readable);
    // Splits milliseconds into seconds and microseconds, e.g. 1500 gives {1, 500000} and kTickMs
    // gives {0, 20000}; select returns 0 on time-out and a negative value on error, and both count
    // as not readable.
    timeval timeout{ms / 1000, (ms % 1000) * 1000};
    return ::select(static_cast<int>(AsNative(s)) + 1, &readable, nullptr, nullptr, &timeout) > 0;
}

// One non-blocking receive: >0 bytes, 0 closed, -1 nothing there, -2 failed.
int ReceiveNow(std::intptr_t s, char* buffer, int capacity) {
#ifdef _WIN32
    // A count of 0 means the peer closed in order; only WSAEWOULDBLOCK counts as nothing there,
    // and any other error counts as failed.
    const int count = ::recv(AsNative(s), buffer, capacity, 0);
    if (count >= 0) return count;
    return ::WSAGetLastError() == WSAEWOULDBLOCK ? -1 : -2;
#else
    const auto count =
        ::recv(AsNative(s), buffer, static_cast<std::size_t>(capacity), MSG_DONTWAIT);
    if (count >= 0) return static_cast<int>(count);
    // EINTR is folded into nothing there, so the caller simply polls again.
    return (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR) ? -1 : -2;
#endif
}

// Loops until every byte is out, since one send may take only part; false on a hard error, with an
// unknown share of the bytes already sent.
bool SendEverything(std::intptr_t s, const std::string& bytes) {
    std::size_t sent = 0;
    while (sent < bytes.size()) {
#ifdef _WIN32
        const int count =
            ::send(AsNative(s), bytes.data() + sent, static_cast<int>(bytes.size() - sent), 0);
        // The non-blocking Windows socket refuses while its send buffer is full: wait up to one
        // tick for room and try again, with no overall limit.
        if (count == SOCKET_ERROR) {
            if (::WSAGetLastError() != WSAEWOULDBLOCK) return false;
            fd_set writable;
            FD_ZERO(&writable);
            FD_SET(AsNative(s), &writable);
            timeval timeout{0, kTickMs * 1000};
            ::select(0, nullptr, &writable, nullptr, &timeout);
            continue;
        }
#else
        // MSG_NOSIGNAL turns a write to a closed peer into an error return instead of SIGPIPE
        // ending the test program.
        const auto count =
            ::send(AsNative(s), bytes.data() + sent, bytes.size() - sent, MSG_NOSIGNAL);
        if (count < 0) {
            if (errno == EINTR) continue;
            return false;
        }
#endif
        sent += static_cast<std::size_t>(count);
    }
    return true;
}

// A listening socket on 127.0.0.1 (or ::1) with a port of the system's choice; -1 when there
// is none.
std::intptr_t ListenOnLoopback(int backlog, std::uint16_t& port,
                               ScriptServer::Loopback loopback = ScriptServer::Loopback::kIpv4) {
    const bool ipv6 = loopback == ScriptServer::Loopback::kIpv6;
    const Native s = ::socket(ipv6 ? AF_INET6 : AF_INET, SOCK_STREAM, IPPROTO_TCP);
    sockaddr_in v4{};
    v4.sin_family = AF_INET;
    v4.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    sockaddr_in6 v6{};
    v6.sin6_family = AF_INET6;
    v6.sin6_addr = in6addr_loopback;
    sockaddr* address = ipv6 ? reinterpret_cast<sockaddr*>(&v6) : reinterpret_cast<sockaddr*>(&v4);
    socklen_t length = ipv6 ? sizeof v6 : sizeof v4;
    // The port is 0 from value-initialisation, so bind lets the system pick one; getsockname then
    // writes the chosen address back into the same struct.
    if (::bind(s, address, length) != 0 || ::listen(s, backlog) != 0 ||
        ::getsockname(s, address, &length) != 0) {
        CloseNative(static_cast<std::intptr_t>(s));
        return -1;
    }
    // ntohs turns the network-order port into a host number, e.g. bytes 0x9C 0x40 give 40000.
    port = ntohs(ipv6 ? v6.sin6_port : v4.sin_port);
    return static_cast<std::intptr_t>(s);
}

// Escapes CR and LF so failure texts stay on one line and still show line ends, e.g. the bytes O K
// CR LF print as OK\r\n.
std::string Printable(const std::string& bytes) {
    std::string out;
    for (const char c : bytes) {
        if (c == '\r') {
            out += "\\r";
        } else if (c == '\n') {
            out += "\\n";
        } else {
            out += c;
        }
    }
    return out;
}

}  // namespace

ScriptServer::ScriptServer(Loopback loopback) {
    // A backlog of 4 lets clients queue while one is served; when listening fails, listener is -1,
    // port stays 0 and Start reports it.
    listener = ListenOnLoopback(4, port, loopback);
}

ScriptServer::~ScriptServer() {
    // The thread is joined before the sockets it uses are closed.
    Stop();
    if (client != -1) CloseNative(client);
    if (listener != -1) CloseNative(listener);
}

ScriptServer& ScriptServer::Expect(const std::string& line) {
    // The terminator is stored with the line because ReadLine returns lines with their end bytes,
    // so Expect("QUIT") matches QUIT CR LF but not QUIT LF.
    steps.push_back({Step::Kind::kExpect, line + "\r\n"});
    return *this;
}

ScriptServer& ScriptServer::ExpectAnyLine() {
    steps.push_back({Step::Kind::kExpectAny, {}});
    return *this;
}

ScriptServer& ScriptServer::Send(const std::string& bytes) {
    steps.push_back({Step::Kind::kSend, bytes});
    return *this;
}

ScriptServer& ScriptServer::SendLine(const std::string& line) {
    return Send(line + "\r\n");
}

ScriptServer& ScriptServer::Silence(int milliseconds) {
    steps.push_back({Step::Kind::kSilence, {}, milliseconds});
    return *this;
}

ScriptServer& ScriptServer::Repeat(const std::string& bytes, int intervalMs) {
    steps.push_back({Step::Kind::kRepeat, bytes, intervalMs});
    return *this;
}

ScriptServer& ScriptServer::Close() {
    steps.push_back({Step::Kind::kClose, {}});
    return *this;
}

ScriptServer& ScriptServer::Reset() {
    steps.push_back({Step::Kind::kReset, {}});
    return *this;
}

ScriptServer& ScriptServer::ForEveryClient() {
    everyClient = true;
    return *this;
}

void ScriptServer::Start() {
    // Without a listener the script is failed and marked done at once, so WaitForScript does not
    // sit out its whole time-out.
    if (listener == -1) {
        SetFailure("no listening socket");
        MarkScriptDone();
        return;
    }
    thread = std::thread([this] { Serve(); });
}

bool ScriptServer::WaitForScript(int timeoutMs) {
    std::unique_lock<std::mutex> lock(mutex);
    // The predicate covers spurious wake-ups and a MarkScriptDone that ran before the wait began.
    return scriptDone.wait_for(lock, std::chrono::milliseconds(timeoutMs),
                               [this] { return scriptFinished; });
}

void ScriptServer::Stop() {
    // stopping is atomic and read by the thread without the mutex; setting it before the join lets
    // each polling loop leave within a tick.
    stopping = true;
    if (thread.joinable()) thread.join();
}

std::string ScriptServer::Received() const {
    std::lock_guard<std::mutex> lock(mutex);
    return received;
}

std::vector<std::string> ScriptServer::Captured() const {
    std::lock_guard<std::mutex> lock(mutex);
    return captured;
}

std::string ScriptServer::Failure() const {
    std::lock_guard<std::mutex> lock(mutex);
    return failure;
}

void ScriptServer::Serve() {
    // Only a missing first client is a failure; with ForEveryClient later clients are optional and
    // the loop ends quietly on Stop.
    if (!AcceptClient(true)) return;
    ServeClient();
    while (everyClient && AcceptClient(false)) ServeClient();
}

bool ScriptServer::AcceptClient(bool first) {
    // Polls in ticks instead of blocking in accept, so Stop can end the wait.
    while (!stopping && !WaitReadable(listener, kTickMs)) {
    }
    if (stopping) {
        if (first) {
            SetFailure("no client connected");
            MarkScriptDone();
        }
        return false;
    }
    // The previous client is closed before the next is accepted, and pending is cleared so its
    // leftover bytes are not matched against the new run of the script; received keeps growing
    // across all clients.
    if (client != -1) CloseNative(client);
    client = static_cast<std::intptr_t>(::accept(AsNative(listener), nullptr, nullptr));
    SetNonBlocking(client);
    pending.clear();
    std::lock_guard<std::mutex> lock(mutex);
    clientOpen = true;
    return true;
}

void ScriptServer::ServeClient() {
    // Steps run in order, and the first that returns false ends the script, whether it failed or
    // ended the connection.
    for (std::size_t i = 0; i < steps.size(); ++i) {
        if (!PlayStep(steps[i], i)) break;
    }
    // Marked done after each client's script, so with ForEveryClient WaitForScript already returns
    // after the first client.
    MarkScriptDone();
    // Keep recording what the client sends until it closes or the test stops us.
    while (!stopping && clientOpen && ReadSome(kTickMs)) {
    }
    DrainAvailable();
}

bool ScriptServer::PlayStep(const Step& step, std::size_t index) {
    // Step numbers in messages count from 1.
    const std::string where = "step " + std::to_string(index + 1) + ": ";
    switch (step.kind) {
        case Step::Kind::kExpect:
        case Step::Kind::kExpectAny: {
            std::string line;
            if (!ReadLine(line)) {
                SetFailure(where + "no line from the client, expected " +
                           (step.kind == Step::Kind::kExpect ? Printable(step.bytes) : "any line") +
                           "; had " + Printable(pending));
                return false;
            }
            // Any-line steps store the line as read, end bytes included; exact steps compare whole
            // bytes, so a missing CR fails.
            if (step.kind == Step::Kind::kExpectAny) {
                std::lock_guard<std::mutex> lock(mutex);
                captured.push_back(line);
            } else if (line != step.bytes) {
                SetFailure(where + "expected " + Printable(step.bytes) + " got " + Printable(line));
                return false;
            }
            return true;
        }
        case Step::Kind::kSend:
            if (!SendEverything(client, step.bytes)) {
                SetFailure(where + "send failed");
                return false;
            }
            return true;
        case Step::Kind::kSilence: {
            using Clock = std::chrono::steady_clock;
            const Clock::time_point until =
                Clock::now() + std::chrono::milliseconds(step.milliseconds);
            // Sleeps in slices of at most one tick, e.g. Silence(50) sleeps 20, 20 and 10 ms,
            // checking stopping between them; bytes the client sends meanwhile stay unread in the
            // socket.
            for (Clock::time_point now = Clock::now(); !stopping && now < until;
                 now = Clock::now()) {
                std::this_thread::sleep_for(
                    std::min<Clock::duration>(until - now, std::chrono::milliseconds(kTickMs)));
            }
            // A stop during the silence ends the script early.
            return !stopping;
        }
        case Step::Kind::kRepeat:
            // Only stopping or a failed send ends this loop.
            while (!stopping) {
                // What the client says meanwhile is recorded and keeps its buffer from filling.
                DrainAvailable();
                if (!SendEverything(client, step.bytes)) break;
                if (step.milliseconds > 0) {
                    std::this_thread::sleep_for(std::chrono::milliseconds(step.milliseconds));
                }
            }
            // Repeat always ends the script, so steps after it never play, and clientOpen is left
            // as ReadSome finds it.
            return false;
        case Step::Kind::kClose:
            // Unread input would turn the close into a reset.
            DrainAvailable();
            ::shutdown(AsNative(client), kShutdownSend);
            CloseNative(client);
            client = -1;
            break;
        case Step::Kind::kReset: {
            // SO_LINGER on with a zero time makes the close drop unsent data and send RST instead
            // of FIN.
            linger abortive{};
            abortive.l_onoff = 1;
            abortive.l_linger = 0;
            ::setsockopt(AsNative(client), SOL_SOCKET, SO_LINGER,
                         reinterpret_cast<const char*>(&abortive), sizeof abortive);
            CloseNative(client);
            client = -1;
            break;
        }
    }
    // Only Close and Reset reach here; clientOpen false makes ServeClient's reading loop end at
    // once.
    std::lock_guard<std::mutex> lock(mutex);
    clientOpen = false;
    return false;  // nothing can follow the end of the connection
}

bool ScriptServer::ReadLine(std::string& line) {
    const auto deadline =
        std::chrono::steady_clock::now() + std::chrono::milliseconds(kExpectTimeoutMs);
    for (;;) {
        // A line is everything up to and including the first LF; the rest stays in pending for the
        // next step.
        const std::size_t lf = pending.find('\n');
        if (lf != std::string::npos) {
            line = pending.substr(0, lf + 1);
            pending.erase(0, lf + 1);
            return true;
        }
        // The deadline covers the whole line: a client that sends a byte every tick but never LF
        // still fails after kExpectTimeoutMs.
        if (stopping || std::chrono::steady_clock::now() >= deadline) return false;
        // ReadSome false means the client has gone, so the line can never complete.
        if (!ReadSome(kTickMs)) return false;
    }
}

bool ScriptServer::ReadSome(int waitMs) {
    if (client == -1) return false;
    // Nothing within waitMs is not an end, so true keeps callers polling.
    if (!WaitReadable(client, waitMs)) return true;
    char buffer[65536];
    const int count = ReceiveNow(client, buffer, sizeof buffer);
    // Readiness that yields no data is also treated as nothing there.
    if (count == -1) return true;
    // Both 0 (closed in order) and -2 (failed) end the client.
    if (count <= 0) {
        std::lock_guard<std::mutex> lock(mutex);
        clientOpen = false;
        return false;
    }
    pending.append(buffer, static_cast<std::size_t>(count));
    std::lock_guard<std::mutex> lock(mutex);
    // pending is used only by this thread, while received is shared with the test and is written
    // under the mutex.
    received.append(buffer, static_cast<std::size_t>(count));
    return true;
}

void ScriptServer::DrainAvailable() {
    if (client == -1) return;
    char buffer[65536];
    int count;
    // Reads until nothing is waiting; a close or failure seen here is left for the next ReadSome
    // to report.
    while ((count = ReceiveNow(client, buffer, sizeof buffer)) > 0) {
        pending.append(buffer, static_cast<std::size_t>(count));
        std::lock_guard<std::mutex> lock(mutex);
        received.append(buffer, static_cast<std::size_t>(count));
    }
}

void ScriptServer::SetFailure(const std::string& text) {
    std::lock_guard<std::mutex> lock(mutex);
    // Only the first failure is kept; later calls leave it unchanged.
    if (failure.empty()) failure = text;
}

void ScriptServer::MarkScriptDone() {
    {
        // The flag is set under the mutex so the waiter's predicate sees it; notifying after
        // unlocking lets the woken thread take the lock at once.
        std::lock_guard<std::mutex> lock(mutex);
        scriptFinished = true;
    }
    scriptDone.notify_all();
}

std::uint16_t UnusedLoopbackPort() {
    // The system's choice of a free port, released again: nothing listens there afterwards.
    ScriptServer probe;
    // The probe is never started, so its destructor only closes the listener and frees the port
    // again.
    return probe.Port();
}

NeverAcceptingListener::NeverAcceptingListener() {
    // The smallest backlog, so the eight fillers below ask for more connections than it is set to
    // hold.
    listener = ListenOnLoopback(1, port);
    if (listener == -1) return;
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = htons(port);
    // Connections of our own fill the backlog; the system completes as many as it holds and
    // leaves the rest (and every later client) waiting for ever.
    for (int i = 0; i < 8; ++i) {
        const Native filler = ::socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
        // On Windows this makes the filler non-blocking; elsewhere it does nothing and the fcntl
        // below does it, so connect returns at once even when the backlog leaves it pending.
        SetNonBlocking(static_cast<std::intptr_t>(filler));
#ifndef _WIN32
        ::fcntl(filler, F_SETFL, ::fcntl(filler, F_GETFL) | O_NONBLOCK);
#endif
        ::connect(filler, reinterpret_cast<const sockaddr*>(&address), sizeof address);
        // Fillers stay open for the object's life; closing them would free room in the backlog.
        fillers.push_back(static_cast<std::intptr_t>(filler));
    }
    // Time for the handshakes the backlog takes.
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
}

NeverAcceptingListener::~NeverAcceptingListener() {
    for (const std::intptr_t filler : fillers) CloseNative(filler);
    if (listener != -1) CloseNative(listener);
}

}  // namespace pelorin::testing
