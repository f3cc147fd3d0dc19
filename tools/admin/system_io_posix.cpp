/*
 * Implements the system interface for POSIX with plain system calls. Output goes straight to file
 * descriptors through WriteAll, and hidden input is read from /dev/tty through HiddenTerminal.
 * Files are replaced by writing a temporary file and renaming it over the target. PlatformScope
 * holds nothing here.
 */
#include "system_io.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>

namespace pelorin::admin {

namespace {

int Descriptor(Stream stream) {
    return stream == Stream::kOut ? STDOUT_FILENO : STDERR_FILENO;
}

// Loops because write may take only part of the text, and retries a call cut short by a signal.
// Any other error gives false, with the rest left unwritten.
bool WriteAll(int fd, std::string_view text) {
    while (!text.empty()) {
        ssize_t written = ::write(fd, text.data(), text.size());
        if (written < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        text.remove_prefix(static_cast<std::size_t>(written));
    }
    return true;
}

// Example: "a/b.prom" gives "a", "/b.prom" gives "/", and "b.prom" gives ".".
std::string FolderOf(const std::string& path) {
    std::size_t slash = path.rfind('/');
    if (slash == std::string::npos) return ".";
    return slash == 0 ? "/" : path.substr(0, slash);
}

// The controlling terminal with echo off for as long as this object lives.
class HiddenTerminal {
public:
    HiddenTerminal() {
        // Reads from the terminal itself, so a redirected standard input does not supply the
        // password.
        fd = ::open("/dev/tty", O_RDWR | O_NOCTTY | O_CLOEXEC);
        if (fd < 0) return;
        if (::tcgetattr(fd, &saved) != 0) return;
        termios quiet = saved;
        // Echo is off, but ECHONL still echoes the final newline so the cursor moves on after
        // Enter. TCSAFLUSH drops anything typed before the prompt.
        quiet.c_lflag &= ~static_cast<tcflag_t>(ECHO | ECHOE | ECHOK);
        quiet.c_lflag |= ECHONL;
        echoOff = ::tcsetattr(fd, TCSAFLUSH, &quiet) == 0;
    }
    ~HiddenTerminal() {
        if (echoOff) ::tcsetattr(fd, TCSAFLUSH, &saved);
        if (fd >= 0) ::close(fd);
    }
    HiddenTerminal(const HiddenTerminal&) = delete;
    HiddenTerminal& operator=(const HiddenTerminal&) = delete;

    bool Ready() const { return echoOff; }
    int Fd() const { return fd; }

private:
    int fd = -1;
    termios saved{};
    bool echoOff = false;
};

}  // namespace

struct PlatformScope::Held {};

PlatformScope::PlatformScope() = default;
PlatformScope::~PlatformScope() = default;

bool PlatformScope::Ready() const {
    return true;
}

std::vector<std::string> CommandLineArguments(int argc, char** argv) {
    std::vector<std::string> arguments;
    for (int i = 1; i < argc; ++i) arguments.emplace_back(argv[i]);
    return arguments;
}

std::optional<std::string> EnvironmentVariable(const std::string& name) {
    const char* value = std::getenv(name.c_str());
    if (!value) return std::nullopt;
    return std::string(value);
}

Language UserLanguage() {
    return LanguageOfEnvironment(EnvironmentVariable("LC_ALL"), EnvironmentVariable("LC_MESSAGES"),
                                 EnvironmentVariable("LANG"));
}

PasswordFileRead ReadSecretFile(const std::string& path, std::string& content) {
    return ReadPasswordFile(path, content);
}

bool IsRegularFileOrAbsent(const std::string& path) {
    struct stat info {};
    // stat follows symbolic links. A missing file counts as fine; any other stat error counts as
    // not.
    if (::stat(path.c_str(), &info) != 0) return errno == ENOENT;
    return S_ISREG(info.st_mode);
}

bool ReplaceFileContent(const std::string& path, std::string_view content, std::string& reason) {
    // A name of its own for each writer; collectors read only names that end in ".prom".
    std::string temporary = path + ".XXXXXX";
    // mkostemp fills in the six X characters in place, so temporary then names the created file.
    int fd = ::mkostemp(temporary.data(), O_CLOEXEC);
    if (fd < 0) {
        reason = std::strerror(errno);
        return false;
    }
    // mkostemp makes the file private; the collector runs as another user.
    bool written = ::fchmod(fd, 0644) == 0 && WriteAll(fd, content) && ::fsync(fd) == 0;
    int savedErrno = errno;
    // A close failure counts only when every earlier step succeeded, so the first error is the one
    // reported.
    if (::close(fd) != 0 && written) {
        written = false;
        savedErrno = errno;
    }
    // On any failure the temporary file is removed, and the target is left as it was.
    if (!written || ::rename(temporary.c_str(), path.c_str()) != 0) {
        reason = std::strerror(written ? errno : savedErrno);
        ::unlink(temporary.c_str());
        return false;
    }
    // The rename itself reaches the disk with the folder.
    int folder = ::open(FolderOf(path).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    // Syncing the folder is best effort; its failure does not change the result.
    if (folder >= 0) {
        ::fsync(folder);
        ::close(folder);
    }
    return true;
}

std::optional<std::uint64_t> RaiseDescriptorLimit(std::uint64_t wanted) {
    rlimit limit{};
    if (::getrlimit(RLIMIT_NOFILE, &limit) != 0) return std::nullopt;
    if (limit.rlim_cur == RLIM_INFINITY || limit.rlim_cur >= wanted) return std::nullopt;
    rlimit raised = limit;
    // Example: soft 1024, hard 4096 and wanted 8192 set 4096 and return 4096; wanted 2048 sets
    // 2048 and returns nullopt. If setrlimit refuses, the old soft limit is returned, and a failed
    // getrlimit gives nullopt.
    raised.rlim_cur =
        limit.rlim_max == RLIM_INFINITY ? wanted : std::min<rlim_t>(wanted, limit.rlim_max);
    if (::setrlimit(RLIMIT_NOFILE, &raised) == 0) limit = raised;
    if (limit.rlim_cur >= wanted) return std::nullopt;
    return static_cast<std::uint64_t>(limit.rlim_cur);
}

bool IsTerminal(Stream stream) {
    return ::isatty(Descriptor(stream)) == 1;
}

bool EnableAnsiColour(Stream stream) {
    // A POSIX terminal needs nothing switched on, so this only reports whether the stream is a
    // terminal.
    return IsTerminal(stream);
}

bool TerminalHasTrueColour() {
    const char* value = std::getenv("COLORTERM");
    return value && (std::strcmp(value, "truecolor") == 0 || std::strcmp(value, "24bit") == 0);
}

void Write(Stream stream, std::string_view text) {
    WriteAll(Descriptor(stream), text);
}

std::optional<std::string> PromptHidden(const std::string& prompt,
                                        const std::function<bool()>& interrupted) {
    // An interrupt may come between two calls, where no read is there to be cut short: the
    // wait is sliced so that the flag is seen soon in any case.
    constexpr int kSliceMs = 100;
    HiddenTerminal terminal;
    if (!terminal.Ready()) return std::nullopt;
    WriteAll(terminal.Fd(), prompt);
    std::string line;
    for (;;) {
        if (interrupted()) return std::nullopt;
        pollfd wait{terminal.Fd(), POLLIN, 0};
        int ready = ::poll(&wait, 1, kSliceMs);
        if (ready < 0 && errno != EINTR) return std::nullopt;
        if (ready <= 0) continue;
        char byte = 0;
        // Reads one byte at a time, so nothing past the newline is taken from the terminal.
        ssize_t got = ::read(terminal.Fd(), &byte, 1);
        if (got < 0 && errno == EINTR) continue;
        // End of input, even in mid-line, gives nullopt and discards what was typed.
        if (got <= 0) return std::nullopt;
        if (byte == '\n') break;
        line += byte;
    }
    // A trailing carriage return is dropped, so CRLF input yields the bare line.
    if (!line.empty() && line.back() == '\r') line.pop_back();
    return line;
}

}  // namespace pelorin::admin
