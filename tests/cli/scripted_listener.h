#pragma once

#include <atomic>
#include <chrono>
#include <string>
#include <thread>

namespace pelorin::cli_test {

// A stand-in server on 127.0.0.1 for what the reference server never does: stay silent,
// greet late, or greet with a refusal. Each connection gets the greeting after the delay
// (nothing when the greeting is empty) and is held open until the listener goes.
class ScriptedListener {
public:
    ScriptedListener(std::string greeting, std::chrono::milliseconds delay);
    ~ScriptedListener();
    ScriptedListener(const ScriptedListener&) = delete;
    ScriptedListener& operator=(const ScriptedListener&) = delete;

    unsigned Port() const { return port; }

private:
    void Serve();

    std::string greeting;
    std::chrono::milliseconds delay;
    int listenFd = -1;
    int stopPipe[2] = {-1, -1};
    unsigned port = 0;
    std::thread worker;
};

// A port on 127.0.0.1 that nothing listens on (bound once, then released).
unsigned ClosedPort();

}  // namespace pelorin::cli_test
