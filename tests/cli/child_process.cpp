/*
 * Starts a program in a forked child wired to pipes or to a pseudo-terminal, then lets a test read
 * its output, type into it, signal it and reap it. The constructor forks and hands the child to
 * ExecChild. Pump is the one reading step: ReadUntil and Wait both repeat it, and it appends to
 * out and err and closes each descriptor at its end. Pump, and each round of Wait's reaping loop,
 * also sample the child's memory high-water mark from /proc. An exitCode of zero or more marks a
 * reaped child, which Signal, Wait and the destructor then leave alone.
 */
#include "child_process.h"

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <fstream>
#include <cstdlib>

namespace pelorin::testing {

namespace {

using Clock = std::chrono::steady_clock;

// Runs only in the forked child, so the environment changes touch the child's copy alone. It never
// returns: a failed exec ends in _exit(127), which skips the test process's exit handlers and
// buffered output.
[[noreturn]] void ExecChild(const std::string& program, const std::vector<std::string>& arguments,
                            const EnvironmentChanges& environment) {
    for (const auto& [name, value] : environment) {
        if (value) {
            ::setenv(name.c_str(), value->c_str(), 1);
        } else {
            ::unsetenv(name.c_str());
        }
    }
    // The argv for execv, with the program path also as argv[0]; the pointers stay valid because
    // execv runs before the strings go out of scope.
    std::vector<char*> words;
    words.push_back(const_cast<char*>(program.c_str()));
    for (const std::string& argument : arguments)
        words.push_back(const_cast<char*>(argument.c_str()));
    // execv needs the terminating null. An ignored signal stays ignored across exec, so SIGINT and
    // SIGPIPE are reset to default before it.
    words.push_back(nullptr);
    ::signal(SIGINT, SIG_DFL);
    ::signal(SIGPIPE, SIG_DFL);
    ::execv(program.c_str(), words.data());
    ::_exit(127);
}

// Example: a program calling exit(130) gives 130, while one killed by SIGINT (signal 2) gives 256
// + 2 = 258; any other status gives -1.
int ExitCodeOf(int status) {
    if (WIFEXITED(status)) return WEXITSTATUS(status);
    if (WIFSIGNALED(status)) return kKilledBySignal + WTERMSIG(status);
    return -1;
}

void CloseFd(int& fd) {
    if (fd >= 0) ::close(fd);
    fd = -1;
}

}  // namespace

// Wait must come first: it drains both streams and reaps the child, so Out, Err and the peak are
// complete when copied.
ChildResult RunToEnd(const std::string& program, const std::vector<std::string>& arguments,
                     const EnvironmentChanges& environment, std::chrono::milliseconds limit) {
    LiveChild child(LiveChild::Wiring::kPipes, program, arguments, environment);
    ChildResult result;
    result.exitCode = child.Wait(limit);
    result.out = child.Out();
    result.err = child.Err();
    result.peakKilobytes = child.PeakKilobytes();
    return result;
}

// programPath is the canonical form of program, the form /proc/<pid>/exe shows once the exec has
// happened; PeakResidentKilobytes compares the two.
LiveChild::LiveChild(Wiring wiring, const std::string& program,
                     const std::vector<std::string>& arguments,
                     const EnvironmentChanges& environment) {
    std::error_code error;
    programPath = std::filesystem::canonical(program, error).string();
    // Here stdin, stdout and stderr share the pseudo-terminal, so only outFd is set, to the master
    // side that both Pump and Type use; errFd stays -1.
    if (wiring == Wiring::kTerminal) {
        int master = -1;
        pid = ::forkpty(&master, nullptr, nullptr, nullptr);
        if (pid == 0) ExecChild(program, arguments, environment);
        outFd = master;
        return;
    }
    int outPipe[2];
    int errPipe[2];
    // If a pipe cannot be made, nothing is forked and pid stays -1, so Started is false and Wait
    // returns -1.
    if (::pipe2(outPipe, O_CLOEXEC) != 0) return;
    if (::pipe2(errPipe, O_CLOEXEC) != 0) {
        ::close(outPipe[0]);
        ::close(outPipe[1]);
        return;
    }
    // O_CLOEXEC keeps the pipe ends from reaching the program, but the copies that dup2 makes on
    // 0, 1 and 2 lack the flag, so those survive the exec.
    pid = ::fork();
    if (pid == 0) {
        ::setsid();
        int nullFd = ::open("/dev/null", O_RDONLY);
        ::dup2(nullFd, STDIN_FILENO);
        ::dup2(outPipe[1], STDOUT_FILENO);
        ::dup2(errPipe[1], STDERR_FILENO);
        ExecChild(program, arguments, environment);
    }
    ::close(outPipe[1]);
    ::close(errPipe[1]);
    // The write ends are closed in the parent so that reads see end of file once the child and
    // anything inheriting its descriptors have closed theirs.
    outFd = outPipe[0];
    errFd = errPipe[0];
}

// A child that was never waited for is killed and reaped, so it neither outlives the test nor
// stays a zombie.
LiveChild::~LiveChild() {
    if (pid > 0 && exitCode < 0) {
        ::kill(pid, SIGKILL);
        int status = 0;
        ::waitpid(pid, &status, 0);
    }
    CloseFd(outFd);
    CloseFd(errFd);
}

// The high-water mark of the program's own memory: the system's account at the end
// (ru_maxrss) also counts the test's memory that the fork copied before the exec.
// Until the exec, the child's memory is the copy of the test's: nothing is read then.
long PeakResidentKilobytes(pid_t pid, const std::string& programPath) {
    std::error_code error;
    const std::filesystem::path proc = "/proc/" + std::to_string(pid);
    // A child that has not exec'd yet, or is already reaped so /proc has no entry, gives 0, which
    // the callers' max ignores.
    if (std::filesystem::read_symlink(proc / "exe", error) != programPath) return 0;
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    std::string field;
    // Reads whitespace-separated words until the VmHWM label; the next word is its value in kB,
    // and 0 is returned when the label is absent or the file cannot be opened.
    while (status >> field) {
        if (field == "VmHWM:") {
            long kilobytes = 0;
            status >> kilobytes;
            return kilobytes;
        }
    }
    return 0;
}

bool LiveChild::Pump(int timeoutMs) {
    // Sampled before the poll, so even a child that ends quickly gets measured; the largest value
    // seen is kept.
    if (pid > 0 && exitCode < 0) peakKilobytes = std::max(peakKilobytes, PeakResidentKilobytes(pid, programPath));
    pollfd fds[2];
    int count = 0;
    if (outFd >= 0) fds[count++] = {outFd, POLLIN, 0};
    if (errFd >= 0) fds[count++] = {errFd, POLLIN, 0};
    if (count == 0) return false;
    int ready = ::poll(fds, static_cast<nfds_t>(count), timeoutMs);
    if (ready < 0 && errno == EINTR) return true;
    if (ready <= 0) return true;
    for (int i = 0; i < count; ++i) {
        if (fds[i].revents == 0) continue;
        char buffer[4096];
        // At most 4096 bytes per ready stream per round; a stream with more waiting is read again
        // in the next round.
        ssize_t got = ::read(fds[i].fd, buffer, sizeof buffer);
        bool isOut = fds[i].fd == outFd;
        if (got > 0) {
            (isOut ? out : err).append(buffer, static_cast<std::size_t>(got));
        } else if (got == 0 || errno != EINTR) {
            // A pseudo-terminal reports EIO once the child has gone.
            CloseFd(isOut ? outFd : errFd);
        }
    }
    return true;
}

bool LiveChild::ReadUntil(const std::function<bool(const std::string&)>& done,
                          std::chrono::milliseconds limit) {
    Clock::time_point end = Clock::now() + limit;
    // done is tested before each round, so output already gathered that satisfies it returns true
    // without reading. Only the end of outFd stops the loop early; standard error is still read
    // along the way.
    while (!done(out)) {
        auto left = std::chrono::duration_cast<std::chrono::milliseconds>(end - Clock::now());
        if (left.count() <= 0 || outFd < 0) return false;
        Pump(static_cast<int>(left.count()));
    }
    return true;
}

bool LiveChild::ReadUntilContains(const std::string& text, std::chrono::milliseconds limit) {
    return ReadUntil([&](const std::string& seen) { return seen.find(text) != std::string::npos; },
                     limit);
}

// In terminal mode outFd is the pseudo-terminal master, so the bytes reach the program as typed
// input; the count written is discarded.
void LiveChild::Type(const std::string& text) {
    if (outFd >= 0) [[maybe_unused]]
        ssize_t ignored = ::write(outFd, text.data(), text.size());
}

// After the reap the pid may belong to another process, so nothing is sent once exitCode is set.
void LiveChild::Signal(int signal) {
    if (pid > 0 && exitCode < 0) ::kill(pid, signal);
}

int LiveChild::Wait(std::chrono::milliseconds limit) {
    if (pid <= 0) return -1;
    if (exitCode >= 0) return exitCode;
    Clock::time_point end = Clock::now() + limit;
    while ((outFd >= 0 || errFd >= 0) && Clock::now() < end) Pump(100);
    int status = 0;
    for (;;) {
        // Read while the child is there to be read: it may still be running, or a zombie.
        peakKilobytes = std::max(peakKilobytes, PeakResidentKilobytes(pid, programPath));
        // Polls without blocking, every 10 ms, so the peak is sampled each round up to the same
        // deadline the draining used.
        pid_t done = ::waitpid(pid, &status, WNOHANG);
        if (done == pid) break;
        // At the deadline the child is killed and reaped, so a hung program gives kKilledBySignal
        // + 9 = 265.
        if (Clock::now() >= end) {
            ::kill(pid, SIGKILL);
            ::waitpid(pid, &status, 0);
            break;
        }
        ::usleep(10000);
    }
    exitCode = ExitCodeOf(status);
    return exitCode;
}

}  // namespace pelorin::testing
