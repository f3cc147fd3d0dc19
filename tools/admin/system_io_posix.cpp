#include "system_io.h"

#include <fcntl.h>
#include <poll.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

namespace pelorin::admin {

namespace {

int Descriptor(Stream stream) {
    return stream == Stream::kOut ? STDOUT_FILENO : STDERR_FILENO;
}

void WriteAll(int fd, std::string_view text) {
    while (!text.empty()) {
        ssize_t written = ::write(fd, text.data(), text.size());
        if (written < 0) {
            if (errno == EINTR) continue;
            return;
        }
        text.remove_prefix(static_cast<std::size_t>(written));
    }
}

// The controlling terminal with echo off for as long as this object lives.
class HiddenTerminal {
public:
    HiddenTerminal() {
        fd = ::open("/dev/tty", O_RDWR | O_NOCTTY | O_CLOEXEC);
        if (fd < 0) return;
        if (::tcgetattr(fd, &saved) != 0) return;
        termios quiet = saved;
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

PlatformScope::PlatformScope() : ready(true) {}
PlatformScope::~PlatformScope() = default;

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

bool ReadWholeFile(const std::string& path, std::string& content) {
    int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return false;
    content.clear();
    char buffer[4096];
    bool ok = true;
    for (;;) {
        ssize_t got = ::read(fd, buffer, sizeof buffer);
        if (got < 0 && errno == EINTR) continue;
        if (got < 0) ok = false;
        if (got <= 0) break;
        content.append(buffer, static_cast<std::size_t>(got));
    }
    ::close(fd);
    return ok;
}

bool IsTerminal(Stream stream) {
    return ::isatty(Descriptor(stream)) == 1;
}

bool EnableAnsiColour(Stream stream) {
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
        ssize_t got = ::read(terminal.Fd(), &byte, 1);
        if (got < 0 && errno == EINTR) continue;
        if (got <= 0) return std::nullopt;
        if (byte == '\n') break;
        line += byte;
    }
    if (!line.empty() && line.back() == '\r') line.pop_back();
    return line;
}

}  // namespace pelorin::admin
