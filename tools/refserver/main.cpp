// pelorin-refserver: a reference administration server that the console, its tests and the
// demo talk to. See README.md beside this file, or --help.
#include <fcntl.h>
#include <string.h>
#include <unistd.h>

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

int Serve(const ServerOptions& options) {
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
        log.Write("-", "data folder " + options.dataFolder + " created");
    } else {
        log.Write("-", "data loaded from " + options.dataFolder + ": " +
                           std::to_string(store.AccountNames().size()) + " accounts");
        if (!options.adminPasswordFile.empty()) {
            log.Write("-", "--admin-password-file ignored: the data folder has its admin password");
        }
    }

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
