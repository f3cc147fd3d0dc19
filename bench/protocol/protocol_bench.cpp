// Two figures of the administration session's reading:
//   1. the CPU one ReadReply uses while the server stays silent for 5 s and then answers;
//   2. the speed of reading a 100,000-line reply into a sink that drops the reports.
// Each figure ends up as a last line "name: value".

#include <chrono>
#include <cstdio>
#include <memory>
#include <string>

#ifdef _WIN32
#include <winsock2.h>
#include <windows.h>
#else
#include <time.h>
#endif

#include "protocol/session_sink.h"
#include "support/channel_harness.h"
#include "support/script_server.h"

#ifdef _WIN32
#include "win/sockets_scope.h"
#endif

namespace {

using pelorin::testing::ChannelHarness;
using pelorin::testing::ScriptServer;

class DroppingSink : public pelorin::SessionSink {
public:
    void Report(const std::string&) override {}
    void OnConnected() override {}
    void OnDisconnected() override {}
};

#ifdef _WIN32
double FileTimeSeconds(const FILETIME& t) {
    return static_cast<double>((static_cast<unsigned long long>(t.dwHighDateTime) << 32) |
                               t.dwLowDateTime) /
           1e7;
}
#endif

// User plus kernel time of the calling thread, in seconds: the session's own work, without the
// scripted server's thread.
double ThreadCpuSeconds() {
#ifdef _WIN32
    FILETIME created, exited, kernel, user;
    if (!GetThreadTimes(GetCurrentThread(), &created, &exited, &kernel, &user)) return 0;
    return FileTimeSeconds(kernel) + FileTimeSeconds(user);
#else
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) / 1e9;
#endif
}

// The same for the whole process, the scripted server's thread included.
double ProcessCpuSeconds() {
#ifdef _WIN32
    FILETIME created, exited, kernel, user;
    if (!GetProcessTimes(GetCurrentProcess(), &created, &exited, &kernel, &user)) return 0;
    return FileTimeSeconds(kernel) + FileTimeSeconds(user);
#else
    timespec now{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) / 1e9;
#endif
}

double Since(std::chrono::steady_clock::time_point start) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

struct SilentFigures {
    double wallSeconds = 0;
    double threadCpuSeconds = 0;
    double processCpuSeconds = 0;
};

bool SilentServer(SilentFigures& figures) {
    ScriptServer server;
    server.Silence(5000).SendLine("220 awake");
    server.Start();
    DroppingSink sink;
    ChannelHarness harness(sink);
    if (!harness.Connect("127.0.0.1", server.Port())) return false;
    const double threadBefore = ThreadCpuSeconds();
    const double processBefore = ProcessCpuSeconds();
    const auto started = std::chrono::steady_clock::now();
    const int code = harness.Channel().ReadReply();
    figures.wallSeconds = Since(started);
    figures.threadCpuSeconds = ThreadCpuSeconds() - threadBefore;
    figures.processCpuSeconds = ProcessCpuSeconds() - processBefore;
    return code == 220;
}

bool LongReply(int lines, double& seconds) {
    std::string reply;
    char line[64];
    for (int i = 1; i < lines; ++i) {
        std::snprintf(line, sizeof line, "250-account%06d@example.com\r\n", i);
        reply += line;
    }
    reply += "250 end\r\n";
    ScriptServer server;
    server.Send(reply);
    server.Start();
    DroppingSink sink;
    ChannelHarness harness(sink);
    if (!harness.Connect("127.0.0.1", server.Port())) return false;
    const auto started = std::chrono::steady_clock::now();
    const int code = harness.Channel().ReadReply();
    seconds = Since(started);
    // Every line loses its CR LF; all but the last gain an LF.
    return code == 250 &&
           harness.Channel().ReplyText().size() + static_cast<std::size_t>(lines) + 1 ==
               reply.size();
}

}  // namespace

int main() {
#ifdef _WIN32
    const pelorin::win::SocketsScope sockets;
    if (!sockets.Started()) return 1;
#endif
    constexpr int kLines = 100000;
    SilentFigures silent;
    double longSeconds = 0;
    const bool silentOk = SilentServer(silent);
    const bool longOk = LongReply(kLines, longSeconds);
    if (!silentOk || !longOk) {
        std::fprintf(stderr, "protocol_bench: a reply was not read as sent\n");
        return 1;
    }
    std::printf("read_reply_silent_5s_wall_seconds: %.3f\n", silent.wallSeconds);
    std::printf("read_reply_silent_5s_process_cpu_seconds: %.4f\n", silent.processCpuSeconds);
    std::printf("read_reply_silent_5s_cpu_seconds: %.4f\n", silent.threadCpuSeconds);
    std::printf("reply_100k_lines_seconds: %.3f\n", longSeconds);
    std::printf("reply_100k_lines_per_second: %.0f\n", kLines / longSeconds);
    return 0;
}
