#pragma once

#include <sys/types.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <vector>

namespace pelorin::testing {

// A private folder under the system's temporary folder, removed with everything in it.
class TempFolder {
public:
    TempFolder();
    ~TempFolder();
    TempFolder(const TempFolder&) = delete;
    TempFolder& operator=(const TempFolder&) = delete;

    const std::filesystem::path& Path() const { return path; }
    // Writes a file in the folder and gives its path.
    std::string WriteFile(const std::string& name, const std::string& content) const;

private:
    std::filesystem::path path;
};

// The real pelorin-refserver binary as a child process in a session of its own. Its standard
// output and error go to files in `workFolder` (or standard error to `errorFd`, when given).
// The destructor kills a server that is still running.
class RefServerProcess {
public:
    explicit RefServerProcess(std::filesystem::path workFolder);
    RefServerProcess(const RefServerProcess&) = delete;
    RefServerProcess& operator=(const RefServerProcess&) = delete;
    ~RefServerProcess();

    // Starts the server and waits until it says where it listens. False (with the server's
    // error output in Errors()) when it exits or never listens. With `errorFd`, standard error
    // goes there instead, and the address is read from the log file in `logFolder`.
    bool Start(const std::vector<std::string>& arguments);
    bool StartWithErrorFd(const std::vector<std::string>& arguments, int errorFd,
                          const std::filesystem::path& logFolder);
    // Sends `signal` and waits for the exit; the exit code, or 128 + signal when killed.
    int Stop(int signal);
    // Waits until the server has logged `text` `count` times in total; false on time-out.
    bool WaitForLog(const std::string& text, int count = 1);
    bool Running() const { return pid > 0; }

    const std::string& Host() const { return host; }
    unsigned short Port() const { return port; }
    // What the server wrote to standard error (or to its log file, with StartWithErrorFd).
    std::string Errors() const;

private:
    bool WaitUntilListening();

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

// A server on 127.0.0.1 with a port of the system's choosing and a new data folder of its
// own whose admin password is `adminPassword`; stopped with SIGTERM when the object goes.
class RefServerInstance {
public:
    explicit RefServerInstance(const std::string& adminPassword);
    ~RefServerInstance();
    RefServerInstance(const RefServerInstance&) = delete;
    RefServerInstance& operator=(const RefServerInstance&) = delete;

    bool Running() const { return process.Running() && process.Port() != 0; }
    std::string Host() const { return "127.0.0.1"; }
    unsigned Port() const { return process.Port(); }
    std::filesystem::path Outbox() const { return folder.Path() / "data" / "outbox"; }
    std::string Log() const { return process.Errors(); }

private:
    TempFolder folder;
    RefServerProcess process;
};

std::string ReadFileText(const std::filesystem::path& path);

}  // namespace pelorin::testing
