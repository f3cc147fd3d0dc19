#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace pelorin::testing {

// A scripted server on 127.0.0.1 (or ::1) with an ephemeral port, on a thread of its own. It accepts
// one client (or, after ForEveryClient, each client in turn) and plays its script: expect
// client lines, send bytes (whole lines, parts of lines), stay silent, close or reset. Every
// byte the client sends is recorded, also after the script has ended, so that tests can
// check the wire byte for byte. A client is held open after the script until it closes.
// On Windows the program must have started Winsock before using it.
class ScriptServer {
public:
    enum class Loopback { kIpv4, kIpv6 };  // 127.0.0.1 or ::1

    explicit ScriptServer(Loopback loopback = Loopback::kIpv4);
    ~ScriptServer();
    ScriptServer(const ScriptServer&) = delete;
    ScriptServer& operator=(const ScriptServer&) = delete;

    // Script steps, added before Start().
    ScriptServer& Expect(const std::string& line);    // exactly these bytes, then CR LF
    ScriptServer& ExpectAnyLine();                    // any one line, kept in Captured()
    ScriptServer& Send(const std::string& bytes);     // as they are
    ScriptServer& SendLine(const std::string& line);  // followed by CR LF
    ScriptServer& Silence(int milliseconds);
    // Sends the bytes again and again, every intervalMs (0: as fast as the client takes
    // them), until the client goes or the test stops the server.
    ScriptServer& Repeat(const std::string& bytes, int intervalMs);
    ScriptServer& Close();  // orderly: FIN after the unread input is drained
    ScriptServer& Reset();  // abortive: RST
    // Plays the script again for each client that connects, one client at a time: a stand-in
    // server for programs that connect more than once.
    ScriptServer& ForEveryClient();

    void Start();
    std::uint16_t Port() const { return port; }
    bool IsListening() const { return port != 0; }

    // Waits until the script has played (at most timeoutMs); false when it has not.
    bool WaitForScript(int timeoutMs);
    // Stops the thread after taking in what the client has sent so far.
    void Stop();

    std::string Received() const;
    std::vector<std::string> Captured() const;
    // Empty when every step went as written.
    std::string Failure() const;

private:
    struct Step {
        enum class Kind { kExpect, kExpectAny, kSend, kSilence, kRepeat, kClose, kReset } kind;
        std::string bytes;
        int milliseconds = 0;
    };

    void Serve();
    bool AcceptClient(bool first);
    void ServeClient();
    bool PlayStep(const Step& step, std::size_t index);
    bool ReadLine(std::string& line);
    // Takes in what is there (or waits up to waitMs for something); false once the client has
    // closed or the connection failed.
    bool ReadSome(int waitMs);
    void DrainAvailable();
    void SetFailure(const std::string& text);
    void MarkScriptDone();

    std::vector<Step> steps;
    bool everyClient = false;
    std::intptr_t listener = -1;
    std::intptr_t client = -1;
    std::uint16_t port = 0;
    std::thread thread;
    std::atomic<bool> stopping{false};
    std::string pending;  // received bytes not yet taken by an Expect step

    mutable std::mutex mutex;
    std::condition_variable scriptDone;
    bool scriptFinished = false;
    bool clientOpen = false;
    std::string received;
    std::vector<std::string> captured;
    std::string failure;
};

// A loopback port with nothing listening on it, for refused connects.
std::uint16_t UnusedLoopbackPort();

// A listener on 127.0.0.1 that never accepts and whose backlog is already full of its own
// connections: a client's connect there never completes.
class NeverAcceptingListener {
public:
    NeverAcceptingListener();
    ~NeverAcceptingListener();
    NeverAcceptingListener(const NeverAcceptingListener&) = delete;
    NeverAcceptingListener& operator=(const NeverAcceptingListener&) = delete;

    std::uint16_t Port() const { return port; }

private:
    std::intptr_t listener = -1;
    std::vector<std::intptr_t> fillers;
    std::uint16_t port = 0;
};

}  // namespace pelorin::testing
