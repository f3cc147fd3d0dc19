// pelorin-admin probe against Debian's check_smtp, both against the reference server on
// loopback: the median wall time of a whole probe process (start, connect, greet, quit, exit).
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <fcntl.h>
#include <string>
#include <vector>

#include "support/refserver_process.h"

namespace {

constexpr int kProbes = 200;
constexpr int kWarmUp = 5;

// Runs one program to its end with its output discarded; the wall time in seconds, or a
// negative value when it did not exit with 0.
double TimedRun(const std::vector<std::string>& command) {
    auto started = std::chrono::steady_clock::now();
    pid_t pid = ::fork();
    if (pid == 0) {
        int nullFd = ::open("/dev/null", O_RDWR);
        ::dup2(nullFd, STDIN_FILENO);
        ::dup2(nullFd, STDOUT_FILENO);
        ::dup2(nullFd, STDERR_FILENO);
        std::vector<char*> words;
        for (const std::string& word : command) words.push_back(const_cast<char*>(word.c_str()));
        words.push_back(nullptr);
        ::execv(words[0], words.data());
        ::_exit(127);
    }
    int status = 0;
    if (pid < 0 || ::waitpid(pid, &status, 0) != pid) return -1;
    double seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
    return WIFEXITED(status) && WEXITSTATUS(status) == 0 ? seconds : -1;
}

double Median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    std::size_t middle = values.size() / 2;
    return values.size() % 2 ? values[middle] : (values[middle - 1] + values[middle]) / 2;
}

}  // namespace

int main(int argc, char** argv) {
    std::string checkSmtp = argc > 1 ? argv[1] : "/usr/lib/nagios/plugins/check_smtp";
    if (::access(checkSmtp.c_str(), X_OK) != 0) {
        std::fprintf(stderr, "cli_bench: %s is missing (monitoring-plugins-standard)\n",
                     checkSmtp.c_str());
        return 1;
    }
    pelorin::testing::RefServerInstance server("bench-admin-password");
    if (!server.Running()) {
        std::fprintf(stderr, "cli_bench: the reference server did not start\n%s",
                     server.Log().c_str());
        return 1;
    }
    std::string port = std::to_string(server.Port());
    const std::vector<std::string> ours = {ADMIN_PATH, "--server", server.Host(),
                                           "--port",   port,       "probe"};
    const std::vector<std::string> theirs = {checkSmtp, "-H", server.Host(), "-p", port};

    std::vector<double> ourTimes;
    std::vector<double> theirTimes;
    int failures = 0;
    // Alternating, so that any drift of the machine touches both alike.
    for (int i = 0; i < kWarmUp + kProbes; ++i) {
        double our = TimedRun(ours);
        double their = TimedRun(theirs);
        failures += (our < 0) + (their < 0);
        if (i < kWarmUp) continue;
        if (our >= 0) ourTimes.push_back(our);
        if (their >= 0) theirTimes.push_back(their);
    }
    if (failures > 0 || ourTimes.empty() || theirTimes.empty()) {
        std::fprintf(stderr, "cli_bench: %d probes failed\n", failures);
        return 1;
    }
    double ourMedian = Median(ourTimes);
    double theirMedian = Median(theirTimes);
    std::printf("probes each: %d\n", kProbes);
    std::printf("pelorin-admin probe median: %.3f ms\n", ourMedian * 1000);
    std::printf("check_smtp median: %.3f ms\n", theirMedian * 1000);
    std::printf("ratio (target <= 1.0): %.3f\n", ourMedian / theirMedian);
    return 0;
}
