#pragma once

#include <sys/types.h>

#include <chrono>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace pelorin::testing {

// Environment changes for a child: a value sets the variable, nullopt removes it.
using EnvironmentChanges = std::map<std::string, std::optional<std::string>>;

// Added to the signal's number when a child did not exit but was killed, so that a program's
// own exit(130) after Ctrl+C is told apart from a death by SIGINT.
inline constexpr int kKilledBySignal = 256;

struct ChildResult {
    int exitCode = -1;
    std::string out;
    std::string err;
    // The program's peak resident memory as last seen while it ran (Linux: VmHWM).
    long peakKilobytes = 0;
};

// Runs a program to its end with stdin on /dev/null, in a session of its own (so it has no
// controlling terminal), and collects both streams. A child that outlives the limit is killed.
ChildResult RunToEnd(const std::string& program, const std::vector<std::string>& arguments,
                     const EnvironmentChanges& environment = {},
                     std::chrono::milliseconds limit = std::chrono::seconds(60));

// A child that runs while the test talks to it: through pipes, or through a pseudo-terminal
// that is its controlling terminal (stdin, stdout and stderr all on the terminal).
class LiveChild {
public:
    enum class Wiring { kPipes, kTerminal };

    LiveChild(Wiring wiring, const std::string& program, const std::vector<std::string>& arguments,
              const EnvironmentChanges& environment = {});
    ~LiveChild();
    LiveChild(const LiveChild&) = delete;
    LiveChild& operator=(const LiveChild&) = delete;

    bool Started() const { return pid > 0; }
    // Reads until the standard output (the terminal, for kTerminal) satisfies done; false
    // when the stream ended or the limit passed first.
    bool ReadUntil(const std::function<bool(const std::string& out)>& done,
                   std::chrono::milliseconds limit = std::chrono::seconds(30));
    bool ReadUntilContains(const std::string& text,
                           std::chrono::milliseconds limit = std::chrono::seconds(30));
    // Types into the terminal (kTerminal only).
    void Type(const std::string& text);
    void Signal(int signal);
    // Reads to the end and reaps the child; the exit code as RunToEnd gives it.
    int Wait(std::chrono::milliseconds limit = std::chrono::seconds(30));

    const std::string& Out() const { return out; }
    const std::string& Err() const { return err; }
    long PeakKilobytes() const { return peakKilobytes; }

private:
    // One round of reading; false when nothing more can come.
    bool Pump(int timeoutMs);

    pid_t pid = -1;
    // The program as the system names it once the child has become it.
    std::string programPath;
    int outFd = -1;
    int errFd = -1;
    std::string out;
    std::string err;
    int exitCode = -1;
    long peakKilobytes = 0;
};

}  // namespace pelorin::testing
