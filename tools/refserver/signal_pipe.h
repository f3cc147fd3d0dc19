#pragma once

#include <string>

#include "unique_fd.h"

namespace pelorin::refserver {

// Turns SIGTERM and SIGINT into a readable descriptor that the event loop polls, so that
// the server stops between two steps instead of inside one. Also ignores SIGPIPE: a client
// that goes away must only fail a send. One object for the process.
class SignalPipe {
public:
    SignalPipe() = default;
    SignalPipe(const SignalPipe&) = delete;
    SignalPipe& operator=(const SignalPipe&) = delete;
    ~SignalPipe();

    bool Install(std::string& error);
    int ReadFd() const { return readEnd.Get(); }
    // The name of the signal that arrived ("SIGTERM"), once the descriptor is readable.
    static std::string TakeSignalName(int readFd);

private:
    UniqueFd readEnd;
    UniqueFd writeEnd;
};

}  // namespace pelorin::refserver
