/*
 * Runs the reference server as a child process for command-line tests, inside a temporary folder
 * that holds its password file, data and error log. The constructor forks and execs the server on
 * port 0. It then polls the log until the server reports the port it bound, so Running() is true
 * only after that line has appeared. The destructor sends SIGTERM and waits for the child.
 * Afterwards the folder member is destroyed, and it removes the folder.
 */
#include "refserver_instance.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <thread>

namespace pelorin::cli_test {

namespace {

std::string ReadText(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

}  // namespace

TempFolder::TempFolder() {
    // mkdtemp replaces the trailing XXXXXX in place, so the pattern must be a writable buffer that
    // ends in exactly those six characters.
    std::string pattern = (std::filesystem::temp_directory_path() / "pelorin-cli-XXXXXX").string();
    // On failure path stays empty, and the destructor then removes nothing.
    if (::mkdtemp(pattern.data())) path = pattern;
}

TempFolder::~TempFolder() {
    std::error_code ignored;
    // Removal errors go into the ignored code, so the destructor does not throw.
    if (!path.empty()) std::filesystem::remove_all(path, ignored);
}

std::string TempFolder::WriteFile(const std::string& name, const std::string& content) const {
    std::filesystem::path file = path / name;
    // The temporary stream closes at the end of the statement, so the file is complete before its
    // path is returned.
    std::ofstream(file, std::ios::binary) << content;
    return file.string();
}

RefServerInstance::RefServerInstance(const std::string& adminPassword) {
    std::string passwordFile = folder.WriteFile("admin-password", adminPassword + "\n");
    std::string data = (folder.Path() / "data").string();
    std::string errors = (folder.Path() / "server.err").string();
    pid = ::fork();
    if (pid == 0) {
        ::setsid();
        // The server's stdin reads /dev/null, and both stdout and stderr go to server.err, which
        // the parent reads to find the port.
        int nullFd = ::open("/dev/null", O_RDWR);
        int logFd = ::open(errors.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        ::dup2(nullFd, STDIN_FILENO);
        ::dup2(logFd, STDOUT_FILENO);
        ::dup2(logFd, STDERR_FILENO);
        ::execl(REFSERVER_PATH, REFSERVER_PATH, "--listen", "127.0.0.1:0", "--data", data.c_str(),
                "--admin-password-file", passwordFile.c_str(), "--idle-timeout", "5",
                static_cast<char*>(nullptr));
        ::_exit(127);
    }
    // If fork failed, port stays 0 and pid stays negative, so the destructor signals nothing.
    if (pid < 0) return;
    // The server names the port it was given in its first lines.
    const std::string marker = "listening on 127.0.0.1:";
    // At most 500 tries 10 ms apart, which is about five seconds, before giving up with port 0.
    for (int attempt = 0; attempt < 500 && port == 0; ++attempt) {
        std::string log = ReadText(errors);
        std::size_t at = log.find(marker);
        // The line feed after the marker must also be present, so the digits are not read from a
        // partly written line.
        if (at != std::string::npos && log.find('\n', at) != std::string::npos) {
            // strtoul stops at the first character that is not a digit, which is the line feed or
            // whatever follows the port.
            port =
                static_cast<unsigned>(std::strtoul(log.c_str() + at + marker.size(), nullptr, 10));
            break;
        }
        // If the child has already exited, waitpid reaps it, and pid becomes -1 so the destructor
        // sends no signal.
        if (::waitpid(pid, nullptr, WNOHANG) == pid) {
            pid = -1;
            return;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
}

RefServerInstance::~RefServerInstance() {
    // pid is positive only when fork succeeded and the child was not seen to exit.
    if (pid > 0) {
        ::kill(pid, SIGTERM);
        int status = 0;
        ::waitpid(pid, &status, 0);
    }
}

std::string RefServerInstance::Log() const {
    return ReadText(folder.Path() / "server.err");
}

}  // namespace pelorin::cli_test
