// Attacks on a local reference server while the administrator logs in 20 times: clients that
// never log in and reconnect every 0.5 to 10 s (8, 32, 100 of them), and 31 password guessers;
// half of each from the administrator's own address 127.0.0.1, the rest from 127.0.0.2-4.
// Prints, for each attack, how many logins got in within the deadline and how long they took.
//   refserver_attack_bench [churn8|churn32|churn100|guess31]...   (all four by default)
#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "server/line_client.h"
#include "support/refserver_process.h"

namespace {

using namespace std::chrono_literals;
using pelorin::testing::Base64;
using pelorin::testing::LineClient;
using Clock = std::chrono::steady_clock;

// The server is started with this password and every timed login sends it; guessers send only
// "guess-N" texts.
constexpr char kPassword[] = "bench-admin-password";
constexpr int kLogins = 20;
// Attackers get 3 s to connect before the first timed login.
constexpr auto kWarmUp = 3s;
constexpr auto kBetweenLogins = 250ms;

// Even indices use the administrator's address; odd ones take (index / 2) % 3: index 1 → .2, 3 →
// .3, 5 → .4, 7 → .2 again.
std::string SourceOf(int index) {
    if (index % 2 == 0) return "127.0.0.1";
    return "127.0.0." + std::to_string(2 + index / 2 % 3);
}

// One login as the console makes it; the time it took, or a negative value when it did not
// end in 250 within `deadline` (the bench's patience, longer than the goal, so that slow
// logins are timed too).
double Login(const std::string& host, unsigned short port, Clock::duration deadline) {
    const auto start = Clock::now();
    // Whatever remains of the deadline, but at least 1 ms, so that a late step still gets a short
    // wait instead of a zero or negative one.
    const auto left = [&] {
        return std::max(std::chrono::milliseconds(1), std::chrono::duration_cast<std::chrono::milliseconds>(
                                                          start + deadline - Clock::now()));
    };
    LineClient client;
    if (!client.Connect(host, port) || client.ReadReply(left()).code != 220) return -1;
    // Each line, paired with the code its reply must have; the password and "NONE" go
    // Base64-encoded.
    const std::vector<std::pair<std::string, int>> steps = {
        {"HELO admin", 250}, {"ADMN", 334}, {Base64(kPassword), 334}, {Base64("NONE"), 250}};
    for (const auto& [line, code] : steps) {
        if (!client.SendLine(line) || client.ReadReply(left()).code != code) return -1;
    }
    // Timed before QUIT, whose reply is not awaited, so the farewell is not counted.
    const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
    client.SendLine("QUIT");
    return seconds;
}

// A client that connects, waits up to 1 s for the greeting, sends HELO and never logs in, holding
// the connection for 0.5 to 10 s. It checks stopping every 50 ms, so it ends soon after the flag
// is set. The seed 1000 + i makes hold times repeat from run to run.
void Churn(const std::string& host, unsigned short port, const std::string& source, unsigned seed,
           const std::atomic<bool>& stopping) {
    std::mt19937 random(seed);
    std::uniform_int_distribution<int> holdMs(500, 10000);
    while (!stopping) {
        const auto until = Clock::now() + std::chrono::milliseconds(holdMs(random));
        LineClient client;
        if (client.Connect(host, port, source) && client.ReadReply(1s).code == 220) {
            client.SendLine("HELO churn");
        }
        while (!stopping && Clock::now() < until) std::this_thread::sleep_for(50ms);
    }
}

// When connecting, the greeting or HELO fails, it retries after 10 ms. Otherwise it sends ADMN and
// a new wrong password on one connection, counting every 535, and reconnects when another code
// comes or the 535 mentions "closing".
void Guess(const std::string& host, unsigned short port, const std::string& source,
           const std::atomic<bool>& stopping, std::atomic<long>& guesses) {
    int n = 0;
    while (!stopping) {
        LineClient client;
        if (!client.Connect(host, port, source) || client.ReadReply(5s).code != 220 ||
            client.Ask("HELO guesser").code != 250) {
            std::this_thread::sleep_for(10ms);
            continue;
        }
        while (!stopping && client.Ask("ADMN").code == 334) {
            const auto reply = client.Ask(Base64("guess-" + std::to_string(n++)));
            if (reply.code != 535) break;
            ++guesses;
            if (reply.Last().find("closing") != std::string::npos) break;
        }
    }
}

void Run(const std::string& attack) {
    // A new server for each attack, so that nothing one attack left on the server affects the
    // next.
    pelorin::testing::RefServerInstance server(kPassword);
    if (!server.Running()) {
        std::fprintf(stderr, "refserver_attack_bench: the server did not start\n");
        return;
    }
    const std::string host = server.Host();
    const auto port = static_cast<unsigned short>(server.Port());
    const bool guessing = attack.rfind("guess", 0) == 0;
    // main accepts only the four names, so this gives 8, 32, 100 or 31.
    const int attackers = std::stoi(attack.substr(5));  // after "churn" or "guess"
    const auto goal = guessing ? 2s : 3s;
    const auto deadline = 10s;

    std::atomic<bool> stopping{false};
    std::atomic<long> guesses{0};
    std::vector<std::thread> threads;
    for (int i = 0; i < attackers; ++i) {
        if (guessing) {
            threads.emplace_back(Guess, host, port, SourceOf(i), std::cref(stopping),
                                 std::ref(guesses));
        } else {
            threads.emplace_back(Churn, host, port, SourceOf(i), 1000u + i, std::cref(stopping));
        }
    }
    std::this_thread::sleep_for(kWarmUp);
    // Snapshot, so that the rate counts only guesses made while logins are timed.
    const long guessesBefore = guesses;
    const auto measured = Clock::now();
    std::vector<double> times;
    int gotIn = 0;
    int slowestTry = 0;
    double slowestSeen = -1;
    for (int i = 0; i < kLogins; ++i) {
        const double seconds = Login(host, port, deadline);
        // A failure counts as 1e9 s and always takes over, so when any login failed, the last
        // failed try is named; a success takes over only when strictly slower.
        if (seconds < 0 || seconds > slowestSeen) {
            slowestSeen = seconds < 0 ? 1e9 : seconds;
            slowestTry = i + 1;
        }
        if (seconds >= 0) times.push_back(seconds);
        // The bench waits up to the 10 s deadline, but only logins within the goal of 2 s
        // (guessing) or 3 s (churn) count as "got in".
        if (seconds >= 0 && seconds <= std::chrono::duration<double>(goal).count()) ++gotIn;
        std::this_thread::sleep_for(kBetweenLogins);
    }
    const double span = std::chrono::duration<double>(Clock::now() - measured).count();
    const long guessed = guesses - guessesBefore;
    // Churn threads notice within about 50 ms; guessers notice only after their current exchange.
    stopping = true;
    for (auto& thread : threads) thread.join();

    std::sort(times.begin(), times.end());
    // The upper middle element: with 20 timed logins, index 10 of the sorted times.
    const double median = times.empty() ? 0 : times[times.size() / 2];
    const double slowest = times.empty() ? 0 : times.back();
    std::printf("%-9s admin got in %2d of %d within %.0f s (%zu within 10 s); median %.3f s, "
                "slowest %.3f s (try %d)",
                attack.c_str(), gotIn, kLogins, std::chrono::duration<double>(goal).count(),
                times.size(), median, slowest, slowestTry);
    if (guessing) std::printf("; %.1f guesses a second", guessed / span);
    std::printf("\n");
    // Each attack's line is shown before the next server starts.
    std::fflush(stdout);
}

}  // namespace

int main(int argc, char** argv) {
    std::vector<std::string> attacks(argv + 1, argv + argc);
    if (attacks.empty()) attacks = {"churn8", "churn32", "churn100", "guess31"};
    // Each name is checked only just before its run, so "churn8 bogus" runs churn8 and then exits
    // with 2.
    for (const auto& attack : attacks) {
        if (attack != "churn8" && attack != "churn32" && attack != "churn100" &&
            attack != "guess31") {
            std::fprintf(stderr, "refserver_attack_bench: unknown attack %s\n", attack.c_str());
            return 2;
        }
        Run(attack);
    }
    return 0;
}
