#include "interrupt_watch.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>

#include "protocol/admin_session.h"

namespace pelorin::admin {

namespace {

// A signal handler reaches only what is global. Only a command of one session on the main
// thread sets it, so the session cannot be destroyed while the handler uses it; watch's
// sessions on their own threads are in an ActiveSessions that its main thread cancels.
std::atomic<AdminSession*> activeSession{nullptr};
volatile sig_atomic_t interruptRequested = 0;
int wakePipe[2] = {-1, -1};
struct sigaction previousInt;
struct sigaction previousTerm;

void OnInterrupt(int) {
    int savedErrno = errno;
    interruptRequested = 1;
    if (AdminSession* session = activeSession.load()) session->Cancel();
    if (wakePipe[1] >= 0) {
        char byte = 1;
        [[maybe_unused]] ssize_t ignored = ::write(wakePipe[1], &byte, 1);
    }
    errno = savedErrno;
}

}  // namespace

InterruptWatch::InterruptWatch() {
    if (::pipe(wakePipe) == 0) {
        for (int fd : wakePipe) {
            ::fcntl(fd, F_SETFD, FD_CLOEXEC);
            ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) | O_NONBLOCK);
        }
    }
    struct sigaction action {};
    action.sa_handler = OnInterrupt;
    sigemptyset(&action.sa_mask);
    // No SA_RESTART: a prompt's blocking read must return when Ctrl+C comes.
    action.sa_flags = 0;
    ::sigaction(SIGINT, &action, &previousInt);
    ::sigaction(SIGTERM, &action, &previousTerm);
}

InterruptWatch::~InterruptWatch() {
    ::sigaction(SIGINT, &previousInt, nullptr);
    ::sigaction(SIGTERM, &previousTerm, nullptr);
    activeSession.store(nullptr);
    for (int& fd : wakePipe) {
        if (fd >= 0) ::close(fd);
        fd = -1;
    }
}

bool InterruptWatch::Requested() const {
    return interruptRequested != 0;
}

void InterruptWatch::SetActiveSession(AdminSession* session) {
    activeSession.store(session);
    // An interrupt that came just before the session was known still cancels it.
    if (session && Requested()) session->Cancel();
}

bool InterruptWatch::Sleep(std::uint32_t milliseconds) {
    using Clock = std::chrono::steady_clock;
    Clock::time_point end = Clock::now() + std::chrono::milliseconds(milliseconds);
    while (!Requested()) {
        auto left = std::chrono::duration_cast<std::chrono::milliseconds>(end - Clock::now());
        if (left.count() <= 0) return true;
        pollfd wait{wakePipe[0], POLLIN, 0};
        ::poll(&wait, wakePipe[0] >= 0 ? 1 : 0, static_cast<int>(left.count()));
    }
    return false;
}

}  // namespace pelorin::admin
