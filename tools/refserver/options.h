#pragma once

#include <chrono>
#include <optional>
#include <string>
#include <vector>

namespace pelorin::refserver {

// Long enough for a console on a slow link (a login is three round trips and one password
// check); short enough that a client without the password cannot hold a place for long.
constexpr int kDefaultLoginTimeoutSeconds = 30;
// A real login takes well under a second; a connection that has waited this long without
// logging in yields its place to a newcomer when every place is taken.
constexpr std::chrono::milliseconds kDisplaceAfter{5000};

struct ServerOptions {
    std::string listenHost = "127.0.0.1";
    std::string listenPort = "25";
    std::string dataFolder;
    std::string adminPasswordFile;  // empty: none given
    int idleTimeoutSeconds = 60;
    int loginTimeoutSeconds = kDefaultLoginTimeoutSeconds;
    int maxClients = 32;
    // No flag: tests running the server in process shorten it.
    std::chrono::milliseconds displaceAfter = kDisplaceAfter;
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
