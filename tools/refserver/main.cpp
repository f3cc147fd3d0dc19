// pelorin-refserver: a reference administration server that the console, its tests and the
// demo talk to. See README.md beside this file, or --help.
#include <fcntl.h>
#include <string.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "account_store.h"
#include "admin_commands.h"
#include "atomic_file.h"
#include "core/password_file.h"
#include "data_folder.h"
#include "log_mail.h"
#include "options.h"
#include "server.h"
#include "server_log.h"
#include "signal_pipe.h"
#include "version/version.h"

namespace {

using namespace pelorin::refserver;

constexpr int kExitFailure = 1;
constexpr int kExitUsage = 2;

int Fail(int code, const std::string& message) {
    std::fprintf(stderr, "pelorin-refserver: %s\n", message.c_str());
    return code;
}

// The first admin password, from the file the command line names; exit code, 0 when read.
int ReadFirstPassword(const ServerOptions& options, std::string& password) {
    if (options.adminPasswordFile.empty()) {
        return Fail(kExitUsage, "the data folder " + options.dataFolder +
                                    " holds no data yet: give its first admin password with "
                                    "--admin-password-file FILE");
    }
    std::string content;
    const std::string& file = options.adminPasswordFile;
    switch (pelorin::ReadPasswordFile(file, content)) {
        case pelorin::PasswordFileRead::kRead:
            break;
        case pelorin::PasswordFileRead::kCannotOpen:
            return Fail(kExitUsage, "cannot read the admin password file " + file);
        case pelorin::PasswordFileRead::kNotRegularFile:
            return Fail(kExitUsage, "the admin password file " + file + " is not a regular file");
        case pelorin::PasswordFileRead::kTooLarge:
            return Fail(kExitUsage, "the admin password file " + file + " is larger than " +
                                        std::to_string(pelorin::kMaxPasswordFileBytes) + " bytes");
    }
    password = pelorin::PasswordFromFileContent(std::move(content));
    if (!IsStorablePassword(password)) {
        return Fail(kExitUsage, "the admin password in " + options.adminPasswordFile +
                                    " is empty or holds a NUL byte");
    }
    return 0;
}

// Descriptors the server needs besides its clients': the listener, the data folder, the log
// files, the store while it is written, the signal pipe, the password checker's event.
constexpr rlim_t kReservedDescriptors = 32;

// Each place is a descriptor: the soft limit is raised (up to the hard one) so that every
// place can be held; when it cannot be, fewer places are served. A note for the log, or empty.
std::string FitPlacesToDescriptorLimit(ServerOptions& options) {
    rlimit limit{};
    if (::getrlimit(RLIMIT_NOFILE, &limit) != 0) return {};
    const rlim_t wanted = static_cast<rlim_t>(options.maxClients) + kReservedDescriptors;
    if (limit.rlim_cur != RLIM_INFINITY && limit.rlim_cur < wanted) {
        rlimit raised = limit;
        raised.rlim_cur = limit.rlim_max == RLIM_INFINITY ? wanted : std::min(wanted, limit.rlim_max);
        if (::setrlimit(RLIMIT_NOFILE, &raised) == 0) limit = raised;
    }
    if (limit.rlim_cur == RLIM_INFINITY || limit.rlim_cur >= wanted) return {};
    const rlim_t places = limit.rlim_cur > kReservedDescriptors ? limit.rlim_cur - kReservedDescriptors : 1;
    options.maxClients = static_cast<int>(places);
    options.maxWaitingPerAddress = std::min(options.maxWaitingPerAddress, options.maxClients);
    return "the descriptor limit (" + std::to_string(limit.rlim_cur) + ") allows only " +
           std::to_string(places) + " places for clients";
}

int Serve(const ServerOptions& requested) {
    ServerOptions options = requested;
    const std::string placesNote = FitPlacesToDescriptorLimit(options);
    SignalPipe signals;
    std::string error;
    if (!signals.Install(error)) return Fail(kExitFailure, error);

    // A missing folder is made only once there is a password to put in it.
    std::string firstPassword;
    const bool folderExisted = DataFolder::PathExists(options.dataFolder);
    if (!folderExisted) {
        if (const int code = ReadFirstPassword(options, firstPassword); code != 0) return code;
    }
    auto folder = DataFolder::Open(options.dataFolder, !folderExisted, error);
    if (!folder) return Fail(kExitFailure, "data folder refused: " + error);

    AccountStore store(*folder);
    const bool created = !store.FileExists();
    if (created) {
        if (folderExisted) {
            if (const int code = ReadFirstPassword(options, firstPassword); code != 0) return code;
        }
        if (!store.Create(firstPassword, error)) return Fail(kExitFailure, error);
    } else if (!store.Load(error)) {
        return Fail(kExitFailure, error);
    }
    explicit_bzero(firstPassword.data(), firstPassword.size());

    ServerLog log;
    if (!log.Open(*folder, error)) return Fail(kExitFailure, error);
    if (created) {
        log.Write("-", "data folder " + options.dataFolder + " created", LogKind::kAdministrator);
    } else {
        log.Write("-",
                  "data loaded from " + options.dataFolder + ": " +
                      std::to_string(store.AccountNames().size()) + " accounts",
                  LogKind::kAdministrator);
        if (!options.adminPasswordFile.empty()) {
            log.Write("-", "--admin-password-file ignored: the data folder has its admin password");
        }
    }

    if (!placesNote.empty()) log.Write("-", placesNote, LogKind::kAdministrator);

    LogMailer mailer(*folder);
    ServerServices services{store, log, mailer};
    Server server(options, services);
    if (!server.Start(error)) {
        log.Write("-", error);
        return kExitFailure;
    }
    return server.Run(signals.ReadFd());
}

// A descriptor 0, 1 or 2 that was closed at start would be handed to the next file the server
// opens, and log lines meant for standard error would land in it: fill them with /dev/null.
void KeepStandardStreamsOpen() {
    for (int fd = STDIN_FILENO; fd <= STDERR_FILENO; ++fd) {
        if (::fcntl(fd, F_GETFD) == -1 && ::open("/dev/null", O_RDWR) < 0) return;
    }
}

}  // namespace

int main(int argc, char** argv) {
    KeepStandardStreamsOpen();
    const std::vector<std::string> arguments(argv + 1, argv + argc);
    std::string error;
    const auto options = ParseOptions(arguments, error);
    if (!options) return Fail(kExitUsage, error + " (see --help)");
    if (options->showHelp) {
        std::fputs(HelpText().c_str(), stdout);
        return 0;
    }
    if (options->showVersion) {
        std::fputs("pelorin-refserver " PELORIN_VERSION_TEXT "\n", stdout);
        return 0;
    }
    return Serve(*options);
}
