#pragma once

#include <chrono>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace pelorin::testing {

// One numbered reply: every line without its CR LF, and the code of the first.
struct Reply {
    int code = 0;
    std::vector<std::string> lines;

    const std::string& Last() const;
};

// A raw TCP client that speaks in CR LF lines, blocking with a deadline on every read.
class LineClient {
public:
    static constexpr std::chrono::milliseconds kDefaultWait{10000};

    LineClient() = default;
    LineClient(const LineClient&) = delete;
    LineClient& operator=(const LineClient&) = delete;
    LineClient(LineClient&& other) noexcept;
    ~LineClient();

    // From the loopback address `from` when given (another client machine, as the server sees it).
    bool Connect(const std::string& host, unsigned short port, const std::string& from = "");
    bool Send(std::string_view bytes);
    bool SendLine(std::string_view line) { return Send(std::string(line) + "\r\n"); }
    // One line without CR LF; nullopt on the deadline or when the connection ends.
    std::optional<std::string> ReadLine(std::chrono::milliseconds wait = kDefaultWait);
    // A whole reply, continuation lines ("250-") included; code 0 when nothing came.
    Reply ReadReply(std::chrono::milliseconds wait = kDefaultWait);
    // Sends a line and reads the reply to it.
    Reply Ask(std::string_view line);
    // True once the server has closed the connection (what it still sent is discarded).
    bool WaitForClose(std::chrono::milliseconds wait = kDefaultWait);
    void Close();
    // Ends the connection both ways without releasing the descriptor, which wakes another
    // thread that is blocked sending on it.
    void Shutdown();
    int Fd() const { return fd; }

private:
    // False on the deadline or when the connection has ended.
    bool Fill(std::chrono::steady_clock::time_point deadline);

    int fd = -1;
    std::string buffer;
    bool ended = false;
};

// Base64 of bytes, by the project's codec.
std::string Base64(std::string_view bytes);

// One administration command on a fresh connection: greeting, HELO, ADMN, the password,
// the keyword and the arguments, each line sent only while the server answers 334. When the
// last reply is 250 the client says QUIT.
struct CommandRun {
    std::vector<Reply> replies;  // from the greeting on
    Reply quitReply;             // code 0 when QUIT was not sent

    const Reply& Final() const { return replies.back(); }
};
CommandRun RunAdminCommand(const std::string& host, unsigned short port,
                           const std::string& password, const std::string& keyword,
                           const std::vector<std::string>& arguments = {});

}  // namespace pelorin::testing
