#pragma once

#include <sys/types.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <vector>

namespace pelorin::testing {

// The real pelorin-refserver binary as a child process. Its standard output and error go
// to files in `workFolder`. The destructor kills a server that is still running.
class RefServerProcess {
public:
    explicit RefServerProcess(std::filesystem::path workFolder);
    RefServerProcess(const RefServerProcess&) = delete;
    RefServerProcess& operator=(const RefServerProcess&) = delete;
    ~RefServerProcess();

    // Starts the server and waits until it says where it listens. False (with the server's
    // error output in Errors()) when it exits or never listens.
    bool Start(const std::vector<std::string>& arguments);
    // Sends `signal` and waits for the exit; the exit code, or 128 + signal when killed.
    int Stop(int signal);
    // Waits until the server has logged `text` `count` times in total; false on time-out.
    bool WaitForLog(const std::string& text, int count = 1);
    bool Running() const { return pid > 0; }

    const std::string& Host() const { return host; }
    unsigned short Port() const { return port; }
    std::string Errors() const;

private:
    std::filesystem::path errorFile;
    std::filesystem::path outputFile;
    pid_t pid = -1;
    std::string host;
    unsigned short port = 0;
};

struct ProcessResult {
    int exitCode = -1;
    std::string output;
    std::string errors;
};

// Runs the server to its end (for command lines that make it stop at once).
ProcessResult RunRefServer(const std::filesystem::path& workFolder,
                           const std::vector<std::string>& arguments);

std::string ReadFileText(const std::filesystem::path& path);

}  // namespace pelorin::testing
