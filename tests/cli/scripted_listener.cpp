/*
 * Serves a fixed greeting on a loopback socket from one worker thread. The constructor binds a
 * port of the system's choosing, starts listening, opens a pipe and starts Serve. Serve polls the
 * pipe, the listening socket and every client every 10 ms. It accepts new clients, reads and
 * discards their input, and writes the greeting to a client once its time has come. The destructor
 * writes to the pipe to end that loop, joins the thread, and only then closes the descriptors the
 * thread was polling.
 */
#include "scripted_listener.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <vector>

namespace pelorin::cli_test {

namespace {

int BindLoopback(unsigned& port) {
    // SOCK_CLOEXEC keeps the socket from being inherited by programs the tests exec.
    int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) return -1;
    sockaddr_in address{};
    address.sin_family = AF_INET;
    // Port 0 lets the kernel choose a free port, and getsockname then reads which one it chose.
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    if (::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
        ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
        ::close(fd);
        return -1;
    }
    port = ntohs(address.sin_port);
    return fd;
}

}  // namespace

ScriptedListener::ScriptedListener(std::string greeting, std::chrono::milliseconds delay)
    : greeting(std::move(greeting)), delay(delay) {
    listenFd = BindLoopback(port);
    // Any failure leaves port 0 and starts no thread, so Port() returning 0 tells the caller the
    // listener cannot be used.
    if (listenFd < 0 || ::listen(listenFd, 8) != 0 || ::pipe(stopPipe) != 0) {
        port = 0;
        return;
    }
    // The thread starts last, after every field it reads has been set.
    worker = std::thread([this] { Serve(); });
}

ScriptedListener::~ScriptedListener() {
    // The byte makes the pipe readable, which ends the worker's loop on its next poll.
    if (stopPipe[1] >= 0) {
        char byte = 1;
        [[maybe_unused]] ssize_t ignored = ::write(stopPipe[1], &byte, 1);
    }
    // Joining before closing means the worker never polls a descriptor that is already closed.
    if (worker.joinable()) worker.join();
    for (int fd : {listenFd, stopPipe[0], stopPipe[1]}) {
        if (fd >= 0) ::close(fd);
    }
}

void ScriptedListener::Serve() {
    struct Client {
        int fd;
        std::chrono::steady_clock::time_point greetAt;
        bool greeted;
    };
    std::vector<Client> clients;
    for (;;) {
        // waits is rebuilt on each pass, and waits[i + 2] belongs to clients[i]. A closed client
        // stays in the list with fd -1, which poll ignores, so the indices stay aligned.
        std::vector<pollfd> waits{{stopPipe[0], POLLIN, 0}, {listenFd, POLLIN, 0}};
        for (const Client& client : clients) waits.push_back({client.fd, POLLIN, 0});
        ::poll(waits.data(), waits.size(), 10);
        // The stop pipe is checked first, so a stop request ends the loop before anything else is
        // accepted or read.
        if (waits[0].revents) break;
        if (waits[1].revents) {
            int fd = ::accept(listenFd, nullptr, nullptr);
            // greetAt is the accept time plus delay. With a 200 ms delay, the greeting goes out on
            // the first pass at least 200 ms later, which is within about 10 ms of that.
            if (fd >= 0) clients.push_back({fd, std::chrono::steady_clock::now() + delay, false});
        }
        for (std::size_t i = 0; i < clients.size(); ++i) {
            Client& client = clients[i];
            // Whatever the client says is read and ignored.
            if (client.fd >= 0 && i + 2 < waits.size() && waits[i + 2].revents) {
                char buffer[512];
                // A read of 0 means the peer closed, and below 0 means it failed; either way the
                // client is dropped.
                if (::read(client.fd, buffer, sizeof buffer) <= 0) {
                    ::close(client.fd);
                    client.fd = -1;
                }
            }
            if (client.fd < 0) continue;
            // An empty greeting is never sent, so such connections stay silent until the listener
            // goes.
            if (!client.greeted && !greeting.empty() &&
                std::chrono::steady_clock::now() >= client.greetAt) {
                std::string line = greeting + "\r\n";
                [[maybe_unused]] ssize_t ignored = ::write(client.fd, line.data(), line.size());
                // greeted is set even if the write fell short, so each connection gets at most one
                // attempt.
                client.greeted = true;
            }
        }
    }
    for (const Client& client : clients) {
        if (client.fd >= 0) ::close(client.fd);
    }
}

// Binds to learn a port that was free, then closes the socket without ever listening on it.
unsigned ClosedPort() {
    unsigned port = 0;
    int fd = BindLoopback(port);
    if (fd >= 0) ::close(fd);
    return port;
}

}  // namespace pelorin::cli_test
