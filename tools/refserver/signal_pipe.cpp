/*
 * Installs SIGTERM and SIGINT handlers that write the signal number as one byte into a
 * non-blocking pipe, whose read end the event loop polls; TakeSignalName reads that byte back as a
 * name. The destructor restores default handling before the pipe's ends close.
 */
#include "signal_pipe.h"

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace pelorin::refserver {
namespace {

// A signal handler gets no context, so the write end it uses has to live here.
volatile sig_atomic_t signalWriteFd = -1;

extern "C" void OnStopSignal(int number) {
    // errno is restored because write may change it under the code the signal interrupted.
    const int savedErrno = errno;
    const auto byte = static_cast<unsigned char>(number);
    if (signalWriteFd >= 0) {
        // The pipe is non-blocking, so a full pipe drops the byte instead of blocking in the
        // handler. Any unread byte already makes the read end readable.
        [[maybe_unused]] const ssize_t ignored = ::write(signalWriteFd, &byte, 1);
    }
    errno = savedErrno;
}

}  // namespace

SignalPipe::~SignalPipe() {
    struct sigaction action {};
    action.sa_handler = SIG_DFL;
    sigemptyset(&action.sa_mask);
    ::sigaction(SIGTERM, &action, nullptr);
    ::sigaction(SIGINT, &action, nullptr);
    signalWriteFd = -1;
}

bool SignalPipe::Install(std::string& error) {
    int ends[2];
    if (::pipe2(ends, O_NONBLOCK | O_CLOEXEC) != 0) {
        error = std::string("cannot create a pipe: ") + std::strerror(errno);
        return false;
    }
    readEnd.Reset(ends[0]);
    writeEnd.Reset(ends[1]);
    // The write end is published before the handlers are installed, so the first signal finds it.
    signalWriteFd = writeEnd.Get();

    struct sigaction action {};
    action.sa_handler = OnStopSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    if (::sigaction(SIGTERM, &action, nullptr) != 0 || ::sigaction(SIGINT, &action, nullptr) != 0) {
        error = std::string("cannot install signal handlers: ") + std::strerror(errno);
        return false;
    }
    struct sigaction ignore {};
    ignore.sa_handler = SIG_IGN;
    sigemptyset(&ignore.sa_mask);
    ::sigaction(SIGPIPE, &ignore, nullptr);
    return true;
}

std::string SignalPipe::TakeSignalName(int readFd) {
    unsigned char byte = 0;
    if (::read(readFd, &byte, 1) != 1) return "a signal";
    if (byte == SIGTERM) return "SIGTERM";
    if (byte == SIGINT) return "SIGINT";
    return "signal " + std::to_string(byte);
}

}  // namespace pelorin::refserver
