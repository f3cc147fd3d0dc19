// pelorin-refserver: a reference administration server that the console, its tests and the
// demo talk to. See README.md beside this file, or --help.
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "account_store.h"
#include "admin_commands.h"
#include "atomic_file.h"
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

// Makes a new data folder with its first admin password; exit code, 0 when it worked.
int CreateDataFolder(const ServerOptions& options, AccountStore& store) {
    if (options.adminPasswordFile.empty()) {
        return Fail(kExitUsage, "the data folder " + options.dataFolder +
                                    " holds no data yet: give its first admin password with "
                                    "--admin-password-file FILE");
    }
    std::string password;
    std::string error;
    if (!ReadWholeFile(options.adminPasswordFile, password, error)) return Fail(kExitUsage, error);
    if (!password.empty() && password.back() == '\n') password.pop_back();
    if (!IsStorablePassword(password)) {
        return Fail(kExitUsage, "the admin password in " + options.adminPasswordFile +
                                    " is empty or holds a NUL byte");
    }
    std::error_code made;
    const std::filesystem::path folder = options.dataFolder;
    const bool fresh = !std::filesystem::exists(folder, made);
    std::filesystem::create_directories(folder, made);
    if (made)
        return Fail(kExitFailure, "cannot create " + options.dataFolder + ": " + made.message());
    // The folder holds password hashes: only its owner may look inside.
    if (fresh) std::filesystem::permissions(folder, std::filesystem::perms::owner_all, made);
    if (!store.Create(password, error)) return Fail(kExitFailure, error);
    return 0;
}

int Serve(const ServerOptions& options) {
    SignalPipe signals;
    std::string error;
    if (!signals.Install(error)) return Fail(kExitFailure, error);

    AccountStore store(options.dataFolder);
    const bool created = !store.FileExists();
    if (created) {
        if (const int code = CreateDataFolder(options, store); code != 0) return code;
    } else if (!store.Load(error)) {
        return Fail(kExitFailure, error);
    }

    ServerLog log;
    if (!log.Open(options.dataFolder, error)) return Fail(kExitFailure, error);
    if (created) {
        log.Write("-", "data folder " + options.dataFolder + " created");
    } else {
        log.Write("-", "data loaded from " + options.dataFolder + ": " +
                           std::to_string(store.AccountNames().size()) + " accounts");
        if (!options.adminPasswordFile.empty()) {
            log.Write("-", "--admin-password-file ignored: the data folder has its admin password");
        }
    }

    LogMailer mailer(options.dataFolder);
    ServerServices services{store, log, mailer};
    Server server(options, services);
    if (!server.Start(error)) {
        log.Write("-", error);
        return kExitFailure;
    }
    return server.Run(signals.ReadFd());
}

}  // namespace

int main(int argc, char** argv) {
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
