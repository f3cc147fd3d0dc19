#include "support/refserver_process.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <fstream>
#include <sstream>
#include <thread>

// Passed to posix_spawn so the child inherits this process's environment.
extern char** environ;

namespace pelorin::testing {
namespace {

// Both waits give up after 30 s and poll every 20 ms.
constexpr auto kStartLimit = std::chrono::seconds(30);
constexpr auto kPollStep = std::chrono::milliseconds(20);

// A normal exit gives its code and a signal gives 128 plus the signal number, so SIGKILL (9) gives
// 137; anything else gives -1.
int ExitCodeOf(int status) {
    if (WIFEXITED(status)) return WEXITSTATUS(status);
    if (WIFSIGNALED(status)) return 128 + WTERMSIG(status);
    return -1;
}

// Starts the server with standard output to `output` and standard error to `errors`, or to
// `errorFd` when that is not -1. A session of its own keeps a terminal's signals away from it.
pid_t Spawn(const std::vector<std::string>& arguments, const std::filesystem::path& output,
            const std::filesystem::path& errors, int errorFd = -1) {
    // argv points into words, which stays in scope and unchanged until posix_spawn returns.
    std::vector<std::string> words = {REFSERVER_PATH};
    words.insert(words.end(), arguments.begin(), arguments.end());
    std::vector<char*> argv;
    for (auto& word : words) argv.push_back(word.data());
    argv.push_back(nullptr);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // Standard input is /dev/null, and the output files are created or truncated with mode 0600.
    posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, output.c_str(),
                                     O_WRONLY | O_CREAT | O_TRUNC, 0600);
    if (errorFd >= 0) {
        // The caller's errorFd is duplicated onto standard error, so the caller keeps its own
        // descriptor.
        posix_spawn_file_actions_adddup2(&actions, errorFd, STDERR_FILENO);
    } else {
        posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, errors.c_str(),
                                         O_WRONLY | O_CREAT | O_TRUNC, 0600);
    }
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSID);
    pid_t child = -1;
    // posix_spawn returns an error number instead of setting errno; on failure the result is -1.
    if (posix_spawn(&child, argv[0], &actions, &attributes, argv.data(), environ) != 0) {
        child = -1;
    }
    posix_spawnattr_destroy(&attributes);
    posix_spawn_file_actions_destroy(&actions);
    return child;
}

int CountOf(const std::string& text, const std::string& what) {
    int count = 0;
    // Searching again from at + 1 counts overlapping matches, so "aa" occurs twice in "aaa".
    for (auto at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) {
        ++count;
    }
    return count;
}

}  // namespace

// A missing or unreadable file gives an empty string.
std::string ReadFileText(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

TempFolder::TempFolder() {
    std::string pattern = (std::filesystem::temp_directory_path() / "pelorin-test-XXXXXX").string();
    // mkdtemp replaces the XXXXXX in place. If it fails, path stays empty and the destructor
    // removes nothing.
    if (::mkdtemp(pattern.data())) path = pattern;
}

TempFolder::~TempFolder() {
    std::error_code ignored;
    if (!path.empty()) std::filesystem::remove_all(path, ignored);
}

// The inner block closes the stream before the permissions change, leaving the file readable and
// writable by its owner only.
std::string TempFolder::WriteFile(const std::string& name, const std::string& content) const {
    const std::filesystem::path file = path / name;
    { std::ofstream(file, std::ios::binary) << content; }
    // Password files are the owner's alone, as the README asks of them.
    std::filesystem::permissions(
        file, std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);
    return file.string();
}

RefServerProcess::RefServerProcess(std::filesystem::path workFolder)
    : errorFile(workFolder / "server.err"), outputFile(workFolder / "server.out") {}

// A server still running is killed with SIGKILL and reaped.
RefServerProcess::~RefServerProcess() {
    if (pid > 0) Stop(SIGKILL);
}

bool RefServerProcess::Start(const std::vector<std::string>& arguments) {
    // False when the spawn fails, the server exits first, or no listening line appears within 30
    // s.
    pid = Spawn(arguments, outputFile, errorFile);
    return pid > 0 && WaitUntilListening();
}

bool RefServerProcess::StartWithErrorFd(const std::vector<std::string>& arguments, int errorFd,
                                        const std::filesystem::path& logFolder) {
    // Errors and WaitUntilListening read this file, not errorFd, so only what reaches
    // refserver.log in logFolder is seen.
    errorFile = logFolder / "refserver.log";
    pid = Spawn(arguments, outputFile, errorFile, errorFd);
    return pid > 0 && WaitUntilListening();
}

bool RefServerProcess::WaitUntilListening() {
    static const std::string kListening = "listening on ";
    const auto limit = std::chrono::steady_clock::now() + kStartLimit;
    while (std::chrono::steady_clock::now() < limit) {
        int status = 0;
        // A child that has already exited is reaped here, and pid is cleared so later stops do
        // nothing.
        if (waitpid(pid, &status, WNOHANG) == pid) {
            pid = -1;
            return false;
        }
        const std::string errors = Errors();
        const auto at = errors.rfind(kListening);
        // When the text is absent, at is npos and find from npos also gives npos, so the check
        // below fails cleanly.
        const auto end = errors.find('\n', at);
        if (at != std::string::npos && end != std::string::npos) {
            const std::string address =
                errors.substr(at + kListening.size(), end - at - kListening.size());
            const auto colon = address.rfind(':');
            host = address.substr(0, colon);
            port = static_cast<unsigned short>(std::stoi(address.substr(colon + 1)));
            return true;
        }
        std::this_thread::sleep_for(kPollStep);
    }
    return false;
}

// Sends the signal, then retries waitpid on EINTR until the child is reaped; gives -1 when no
// server is running.
int RefServerProcess::Stop(int signal) {
    if (pid <= 0) return -1;
    ::kill(pid, signal);
    int status = 0;
    while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    pid = -1;
    return ExitCodeOf(status);
}

// Counts over the whole error file, so matching lines logged before this call count too.
bool RefServerProcess::WaitForLog(const std::string& text, int count) {
    const auto limit = std::chrono::steady_clock::now() + kStartLimit;
    while (std::chrono::steady_clock::now() < limit) {
        if (CountOf(Errors(), text) >= count) return true;
        std::this_thread::sleep_for(kPollStep);
    }
    return false;
}

std::string RefServerProcess::Errors() const {
    return ReadFileText(errorFile);
}

// Blocks until the server exits. If the spawn fails, the result is returned as constructed,
// without reading any files.
ProcessResult RunRefServer(const std::filesystem::path& workFolder,
                           const std::vector<std::string>& arguments) {
    const auto output = workFolder / "run.out";
    const auto errors = workFolder / "run.err";
    ProcessResult result;
    const pid_t child = Spawn(arguments, output, errors);
    if (child <= 0) return result;
    int status = 0;
    while (waitpid(child, &status, 0) < 0 && errno == EINTR) {
    }
    result.exitCode = ExitCodeOf(status);
    result.output = ReadFileText(output);
    result.errors = ReadFileText(errors);
    return result;
}

// Port 0 lets the system choose a free port, which WaitUntilListening learns from the log. Start's
// result is not checked here; Running tells whether the server came up.
RefServerInstance::RefServerInstance(const std::string& adminPassword) : process(folder.Path()) {
    const std::string passwordFile = folder.WriteFile("admin-password", adminPassword + "\n");
    process.Start({"--listen", "127.0.0.1:0", "--data", (folder.Path() / "data").string(),
                   "--admin-password-file", passwordFile, "--idle-timeout", "5"});
}

// Asks a running server to stop with SIGTERM; if a pid is still set afterwards, the process's own
// destructor uses SIGKILL.
RefServerInstance::~RefServerInstance() {
    if (process.Running()) process.Stop(SIGTERM);
}

}  // namespace pelorin::testing
