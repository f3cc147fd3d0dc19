#pragma once

namespace pelorin::win {

// Windows Sockets 2.2 for as long as the scope lasts. The program (the console, pelorin-admin,
// a test program), not the session, holds one for its whole run.
class SocketsScope {
public:
    SocketsScope();
    ~SocketsScope();
    SocketsScope(const SocketsScope&) = delete;
    SocketsScope& operator=(const SocketsScope&) = delete;

    bool Started() const { return started; }

private:
    bool started = false;
};

}  // namespace pelorin::win
