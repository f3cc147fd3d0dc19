#pragma once

#include <chrono>
#include <optional>
#include <string>
#include <vector>

namespace pelorin::refserver {

// Long enough for a console on a slow link (a login is three round trips and one password
// check); short enough that a client without the password cannot hold a place for long.
constexpr int kDefaultLoginTimeoutSeconds = 30;
// Places are cheap (a descriptor and a few KiB each): enough that the clients of a few busy
// addresses all fit before anyone has to give up a place.
constexpr int kDefaultMaxClients = 512;
// Connections not logged in that one address may hold before its newcomers take the places of
// its own longest waiters: a quarter of the places, so that a few addresses cannot make every
// place churn.
constexpr int kDefaultMaxWaitingPerAddress = 128;

struct ServerOptions {
    std::string listenHost = "127.0.0.1";
    std::string listenPort = "25";
    std::string dataFolder;
    std::string adminPasswordFile;  // empty: none given
    int idleTimeoutSeconds = 60;
    int loginTimeoutSeconds = kDefaultLoginTimeoutSeconds;
    int maxClients = kDefaultMaxClients;
    // No flag: tests running the server in process lower it.
    int maxWaitingPerAddress = kDefaultMaxWaitingPerAddress;
    bool showHelp = false;
    bool showVersion = false;
};

// Parses the command line (without the program name). On a mistake returns nullopt with a
// message in `error`.
std::optional<ServerOptions> ParseOptions(const std::vector<std::string>& arguments,
                                          std::string& error);

// The --help text: every flag and every reply of the dialogue.
std::string HelpText();

}  // namespace pelorin::refserver
