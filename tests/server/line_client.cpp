/*
 * Wraps one TCP socket for the server tests: received bytes collect in a buffer and are cut at CR
 * LF into lines, and lines are grouped into numbered replies by their fourth character. Every read
 * goes through Fill, which polls against one deadline fixed when the read starts, so a whole
 * ReadLine, ReadReply line or WaitForClose waits at most its wait. Once recv reports an end, ended
 * stays set and later reads return at once. RunAdminCommand drives one administration command over
 * a fresh connection.
 */
#include "server/line_client.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <utility>

#include "protocol/base64_codec.h"

namespace pelorin::testing {

const std::string& Reply::Last() const {
    // A static empty string lets Last return a reference even when no line arrived.
    static const std::string kNone;
    return lines.empty() ? kNone : lines.back();
}

LineClient::LineClient(LineClient&& other) noexcept
    : fd(std::exchange(other.fd, -1)), buffer(std::move(other.buffer)), ended(other.ended) {}

LineClient::~LineClient() {
    Close();
}

void LineClient::Close() {
    if (fd >= 0) ::close(fd);
    fd = -1;
}

void LineClient::Shutdown() {
    if (fd >= 0) ::shutdown(fd, SHUT_RDWR);
}

bool LineClient::Connect(const std::string& host, unsigned short port, const std::string& from) {
    Close();
    fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) return false;
    // Binding first picks the source address, so a test can appear as another loopback client such
    // as 127.0.0.2.
    if (!from.empty()) {
        sockaddr_in source{};
        source.sin_family = AF_INET;
        if (::inet_pton(AF_INET, from.c_str(), &source.sin_addr) != 1 ||
            ::bind(fd, reinterpret_cast<sockaddr*>(&source), sizeof source) != 0) {
            return false;
        }
    }
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(port);
    if (::inet_pton(AF_INET, host.c_str(), &address.sin_addr) != 1) return false;
    return ::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
}

bool LineClient::Send(std::string_view bytes) {
    while (!bytes.empty()) {
        // MSG_NOSIGNAL turns a send to a closed peer into an error instead of a SIGPIPE that would
        // kill the test process; partial sends loop until all bytes are out.
        const ssize_t n = ::send(fd, bytes.data(), bytes.size(), MSG_NOSIGNAL);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        bytes.remove_prefix(static_cast<std::size_t>(n));
    }
    return true;
}

bool LineClient::Fill(std::chrono::steady_clock::time_point deadline) {
    if (ended || fd < 0) return false;
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
        deadline - std::chrono::steady_clock::now());
    // The remaining time is rounded down to milliseconds, so less than 1 ms left counts as
    // expired.
    if (left.count() <= 0) return false;
    pollfd entry{fd, POLLIN, 0};
    if (::poll(&entry, 1, static_cast<int>(left.count())) <= 0) return false;
    char chunk[4096];
    const ssize_t n = ::recv(fd, chunk, sizeof chunk, 0);
    // Zero means the peer closed in order; an error ends the connection the same way.
    if (n <= 0) {
        ended = true;
        return false;
    }
    buffer.append(chunk, static_cast<std::size_t>(n));
    return true;
}

std::optional<std::string> LineClient::ReadLine(std::chrono::milliseconds wait) {
    const auto deadline = std::chrono::steady_clock::now() + wait;
    for (;;) {
        const auto end = buffer.find("\r\n");
        if (end != std::string::npos) {
            std::string line = buffer.substr(0, end);
            buffer.erase(0, end + 2);
            return line;
        }
        if (!Fill(deadline)) return std::nullopt;
    }
}

Reply LineClient::ReadReply(std::chrono::milliseconds wait) {
    Reply reply;
    while (auto line = ReadLine(wait)) {
        reply.lines.push_back(*line);
        // A line like "250-alice" continues the reply; "250 1 account", or a line shorter than
        // four characters, ends it.
        if (line->size() < 4 || (*line)[3] != '-') break;
    }
    // atoi gives code 0 when the first three characters are not digits.
    if (!reply.lines.empty()) reply.code = std::atoi(reply.lines.front().substr(0, 3).c_str());
    return reply;
}

Reply LineClient::Ask(std::string_view line) {
    if (!SendLine(line)) return {};
    return ReadReply();
}

bool LineClient::WaitForClose(std::chrono::milliseconds wait) {
    const auto deadline = std::chrono::steady_clock::now() + wait;
    while (!ended) {
        buffer.clear();
        // Returns false only when the deadline passes with the connection still open.
        if (!Fill(deadline) && !ended) return false;
    }
    return true;
}

std::string Base64(std::string_view bytes) {
    Base64Codec codec;
    codec.Encode(bytes.data(), static_cast<std::uint32_t>(bytes.size()));
    return codec.GetText();
}

CommandRun RunAdminCommand(const std::string& host, unsigned short port,
                           const std::string& password, const std::string& keyword,
                           const std::vector<std::string>& arguments) {
    CommandRun run;
    LineClient client;
    if (!client.Connect(host, port)) return run;
    run.replies.push_back(client.ReadReply());
    if (run.Final().code != 220) return run;
    run.replies.push_back(client.Ask("HELO tester"));
    if (run.Final().code != 250) return run;

    std::vector<std::string> lines = {"ADMN", Base64(password), Base64(keyword)};
    for (const auto& argument : arguments) lines.push_back(Base64(argument));
    for (const auto& line : lines) {
        run.replies.push_back(client.Ask(line));
        // For AUSR alice pw the replies run 334 four times, then 250, which ends the loop; any
        // other code stops early.
        if (run.Final().code != 334) break;
    }
    if (run.Final().code == 250) run.quitReply = client.Ask("QUIT");
    return run;
}

}  // namespace pelorin::testing
