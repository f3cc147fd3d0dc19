#pragma once

#include <optional>
#include <string>
#include <vector>

namespace pelorin::refserver {

struct ServerOptions {
    std::string listenHost = "127.0.0.1";
    std::string listenPort = "25";
    std::string dataFolder;
    std::string adminPasswordFile;  // empty: none given
    int idleTimeoutSeconds = 60;
    int maxClients = 32;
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
