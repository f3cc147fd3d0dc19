// pelorin-admin watch against a fleet on loopback: SERVERS listeners on 127.0.1.1, 127.0.1.2,
// ... one port, the last HOLES of them accepting and never greeting. The servers note when
// each probe connects; a probe is late by how far its connect falls after its slot on the
// interval's grid. Reports late probes, missed probes, the watch's CPU seconds and peak RSS,
// and how long it took to end after SIGINT.
//
//   watch_bench [--servers 200] [--holes 50] [--interval 5] [--seconds 300] [--admin PATH]
#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <string>
#include <thread>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

struct Settings {
    int servers = 200;
    int holes = 50;
    int interval = 5;
    int seconds = 300;
    std::string admin = ADMIN_PATH;
};

// One past the bound of the address block 127.0.1.x that the listeners use.
constexpr int kMaxServers = 254;
// A probe that connects more than this after its slot counts as late.
constexpr double kLateSeconds = 1.0;
// How far before its slot a connect may fall and still be that slot's, for the origin's
// own lateness; far more than it ever is.
constexpr double kEarlySeconds = 0.5;

[[noreturn]] void Fail(const std::string& what) {
    std::fprintf(stderr, "watch_bench: %s\n", what.c_str());
    std::exit(1);
}

Settings ParseArguments(int argc, char** argv) {
    Settings settings;
    for (int i = 1; i < argc; ++i) {
        const std::string name = argv[i];
        if (i + 1 >= argc) Fail(name + " needs a value");
        const std::string value = argv[++i];
        if (name == "--servers") {
            settings.servers = std::atoi(value.c_str());
        } else if (name == "--holes") {
            settings.holes = std::atoi(value.c_str());
        } else if (name == "--interval") {
            settings.interval = std::atoi(value.c_str());
        } else if (name == "--seconds") {
            settings.seconds = std::atoi(value.c_str());
        } else if (name == "--admin") {
            settings.admin = value;
        } else {
            Fail("unknown option " + name);
        }
    }
    if (settings.servers < 1 || settings.servers > kMaxServers) {
        Fail("--servers must be 1 to " + std::to_string(kMaxServers));
    }
    if (settings.holes < 0 || settings.holes > settings.servers) Fail("--holes out of range");
    if (settings.interval < 1 || settings.seconds < 1)
        Fail("--interval and --seconds must be positive");
    return settings;
}

std::string AddressOf(int index) {
    return "127.0.1." + std::to_string(index + 1);
}

int Listen(const std::string& address, unsigned short& port) {
    int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    int on = 1;
    ::setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
    sockaddr_in where{};
    where.sin_family = AF_INET;
    where.sin_port = htons(port);
    ::inet_pton(AF_INET, address.c_str(), &where.sin_addr);
    if (::bind(fd, reinterpret_cast<sockaddr*>(&where), sizeof where) != 0 ||
        ::listen(fd, 128) != 0) {
        Fail("cannot listen on " + address + ":" + std::to_string(port) + ": " +
             std::strerror(errno));
    }
    socklen_t length = sizeof where;
    ::getsockname(fd, reinterpret_cast<sockaddr*>(&where), &length);
    port = ntohs(where.sin_port);
    return fd;
}

struct Connection {
    int server = 0;
    std::string input;
};

// Serves every listener from one thread: a good server greets, answers each line with 250
// and QUIT with 221; a hole accepts and keeps silent until the client gives up.
class Fleet {
public:
    Fleet(const Settings& settings) : settings(settings), connects(settings.servers) {
        unsigned short port = 0;
        for (int i = 0; i < settings.servers; ++i) listeners.push_back(Listen(AddressOf(i), port));
        this->port = port;
    }
    ~Fleet() {
        for (int fd : listeners) ::close(fd);
        for (auto& [fd, connection] : connections) ::close(fd);
    }

    unsigned short Port() const { return port; }
    bool IsHole(int server) const { return server >= settings.servers - settings.holes; }

    void Serve(const std::atomic<bool>& stop) {
        std::vector<pollfd> waits;
        while (!stop) {
            waits.clear();
            for (int fd : listeners) waits.push_back({fd, POLLIN, 0});
            for (auto& [fd, connection] : connections) waits.push_back({fd, POLLIN, 0});
            if (::poll(waits.data(), waits.size(), 100) <= 0) continue;
            const auto now = Clock::now();
            for (std::size_t i = 0; i < waits.size(); ++i) {
                if (waits[i].revents == 0) continue;
                if (i < listeners.size()) {
                    Accept(static_cast<int>(i), now);
                } else {
                    Read(waits[i].fd);
                }
            }
        }
    }

    // When each server's probes connected.
    const std::vector<std::vector<Clock::time_point>>& Connects() const { return connects; }

private:
    void Accept(int server, Clock::time_point now) {
        for (;;) {
            int fd = ::accept4(listeners[server], nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK);
            if (fd < 0) return;
            connects[server].push_back(now);
            connections[fd] = Connection{server, {}};
            if (!IsHole(server)) Send(fd, "220 bench ready\r\n");
        }
    }

    void Read(int fd) {
        char buffer[512];
        ssize_t got = ::read(fd, buffer, sizeof buffer);
        if (got <= 0) {
            Close(fd);
            return;
        }
        Connection& connection = connections[fd];
        if (IsHole(connection.server)) return;
        connection.input.append(buffer, static_cast<std::size_t>(got));
        std::size_t end;
        while ((end = connection.input.find("\r\n")) != std::string::npos) {
            const std::string line = connection.input.substr(0, end);
            connection.input.erase(0, end + 2);
            if (line.rfind("QUIT", 0) == 0) {
                Send(fd, "221 bye\r\n");
                Close(fd);
                return;
            }
            Send(fd, "250 ok\r\n");
        }
    }

    void Send(int fd, const char* text) {
        [[maybe_unused]] ssize_t sent = ::send(fd, text, std::strlen(text), MSG_NOSIGNAL);
    }
    void Close(int fd) {
        ::close(fd);
        connections.erase(fd);
    }

    const Settings& settings;
    std::vector<int> listeners;
    unsigned short port = 0;
    std::map<int, Connection> connections;
    std::vector<std::vector<Clock::time_point>> connects;
};

}  // namespace

int main(int argc, char** argv) {
    const Settings settings = ParseArguments(argc, argv);
    ::signal(SIGPIPE, SIG_IGN);
    Fleet fleet(settings);
    std::atomic<bool> stop{false};
    std::thread server([&] { fleet.Serve(stop); });

    std::vector<std::string> arguments = {settings.admin};
    for (int i = 0; i < settings.servers; ++i)
        arguments.insert(arguments.end(), {"-H", AddressOf(i)});
    char metricsPath[] = "/tmp/watch-bench-XXXXXX";
    if (!::mkdtemp(metricsPath)) Fail("cannot make a temporary folder");
    const std::string metrics = std::string(metricsPath) + "/fleet.prom";
    arguments.insert(arguments.end(),
                     {"-p", std::to_string(fleet.Port()), "-i", std::to_string(settings.interval),
                      "--metrics-file", metrics, "watch"});
    int output[2];
    if (::pipe2(output, O_CLOEXEC) != 0) Fail("pipe");
    const auto started = Clock::now();
    pid_t child = ::fork();
    if (child == 0) {
        ::dup2(output[1], STDOUT_FILENO);
        std::vector<char*> argv2;
        for (std::string& word : arguments) argv2.push_back(word.data());
        argv2.push_back(nullptr);
        ::execv(argv2[0], argv2.data());
        ::_exit(127);
    }
    ::close(output[1]);
    // The watch's lines: counted, OK and not.
    std::atomic<long> okLines{0};
    std::atomic<long> otherLines{0};
    std::thread reader([&] {
        std::string pending;
        char buffer[65536];
        ssize_t got;
        while ((got = ::read(output[0], buffer, sizeof buffer)) > 0) {
            pending.append(buffer, static_cast<std::size_t>(got));
            std::size_t end;
            while ((end = pending.find('\n')) != std::string::npos) {
                (pending.find(": SMTP OK") < end ? okLines : otherLines)++;
                pending.erase(0, end + 1);
            }
        }
    });

    std::this_thread::sleep_for(std::chrono::seconds(settings.seconds));
    const auto interrupted = Clock::now();
    ::kill(child, SIGINT);
    int status = 0;
    rusage usage{};
    ::wait4(child, &status, 0, &usage);
    const double endSeconds = std::chrono::duration<double>(Clock::now() - interrupted).count();
    reader.join();
    stop = true;
    server.join();

    // All servers' first probes are due together at the watch's start: the earliest connect
    // is the grid's origin (a hair after the true one, which only flatters no one).
    Clock::time_point origin = Clock::time_point::max();
    for (const auto& times : fleet.Connects()) {
        if (!times.empty()) origin = std::min(origin, times.front());
    }
    const double interval = settings.interval;
    long probes = 0;
    long late = 0;
    double worst = 0;
    long missed = 0;
    const double ran = std::chrono::duration<double>(interrupted - origin).count();
    for (int i = 0; i < settings.servers; ++i) {
        const auto& times = fleet.Connects()[i];
        for (const auto& time : times) {
            const double since = std::chrono::duration<double>(time - origin).count();
            double lateness = since - std::floor(since / interval) * interval;
            // The origin is itself a connect, a hair after the true start: a connect just
            // before a slot of it is on time, not a whole interval late.
            if (lateness > interval - kEarlySeconds) lateness = 0;
            ++probes;
            late += lateness > kLateSeconds;
            worst = std::max(worst, lateness);
        }
        // A good server is due every slot; a hole every slot after its 10 s probe ends.
        if (!fleet.IsHole(i)) {
            const long due = static_cast<long>(std::floor(ran / interval)) + 1;
            missed += std::max(0L, due - static_cast<long>(times.size()));
        }
    }
    const double cpu = usage.ru_utime.tv_sec + usage.ru_utime.tv_usec / 1e6 +
                       usage.ru_stime.tv_sec + usage.ru_stime.tv_usec / 1e6;
    double load[3] = {0, 0, 0};
    ::getloadavg(load, 3);
    std::printf("servers %d (holes %d), interval %d s, ran %.1f s\n", settings.servers,
                settings.holes, settings.interval,
                std::chrono::duration<double>(interrupted - started).count());
    std::printf(
        "probes seen by the servers %ld, late by more than %.0f s: %ld, worst lateness "
        "%.3f s, good servers' probes missing: %ld\n",
        probes, kLateSeconds, late, worst, missed);
    std::printf("status lines: %ld OK, %ld not OK\n", okLines.load(), otherLines.load());
    std::printf(
        "watch: CPU %.2f s (user %.2f, system %.2f), peak RSS %ld KiB, exit %d, "
        "ended %.3f s after SIGINT\n",
        cpu, usage.ru_utime.tv_sec + usage.ru_utime.tv_usec / 1e6,
        usage.ru_stime.tv_sec + usage.ru_stime.tv_usec / 1e6, usage.ru_maxrss,
        WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status), endSeconds);
    std::printf("load average at the end: %.2f %.2f %.2f\n", load[0], load[1], load[2]);
    // The metrics file holds every server that finished a probe.
    long metricServers = 0;
    if (FILE* file = std::fopen(metrics.c_str(), "r")) {
        char line[1024];
        while (std::fgets(line, sizeof line, file)) {
            metricServers += std::strncmp(line, "pelorin_probe_success{", 22) == 0;
        }
        std::fclose(file);
    }
    std::printf("metrics file: %ld servers\n", metricServers);
    ::unlink(metrics.c_str());
    ::rmdir(metricsPath);
    return late == 0 && missed == 0 ? 0 : 1;
}
