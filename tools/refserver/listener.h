#pragma once

#include <string>

#include "unique_fd.h"

namespace pelorin::refserver {

// A listening TCP socket, non-blocking. Port "0" lets the system pick a free port; `Open`
// then remembers the port it got, so that opening again (after a restart) reuses it.
class Listener {
public:
    Listener(std::string host, std::string port);

    bool Open(std::string& error);
    void Close() { socket.Reset(); }

    int Fd() const { return socket.Get(); }
    bool IsOpen() const { return socket.Valid(); }
    // "ADDR:PORT" as bound, for the log.
    const std::string& BoundName() const { return boundName; }

private:
    std::string host;
    std::string port;
    std::string boundName;
    UniqueFd socket;
};

// "ADDR:PORT" (IPv6 as "[ADDR]:PORT") of a socket address, numeric.
std::string NumericName(const void* address, unsigned length);

}  // namespace pelorin::refserver
