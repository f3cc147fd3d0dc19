/*
 * Picks servers by name or id, formats a server's address with its port, and reads the start
 * switch.
 */
#include "console/server_pick.h"

#include "servers/server_list_rules.h"

namespace pelorin {

std::optional<std::size_t> FindServerByName(const std::vector<ServerEntry>& servers,
                                            std::string_view name) {
    // The first server with neither name nor address must not answer to an empty name.
    if (name.empty()) return std::nullopt;
    for (std::size_t i = 0; i < servers.size(); ++i) {
        // The first server in list order that matches wins.
        if (SameServerName(DisplayName(servers[i]), name)) return i;
    }
    return std::nullopt;
}

// Found by linear search; when `id` is 0, the first server is returned at once.
std::size_t KeepPick(const std::vector<ServerEntry>& servers, std::uint32_t id) {
    if (id == 0) return 0;
    for (std::size_t i = 0; i < servers.size(); ++i) {
        if (servers[i].id == id) return i;
    }
    return 0;
}

std::string ServerPlace(const ServerEntry& server) {
    const bool bracketed = server.address.find(':') != std::string::npos;
    // "::1" with port 25 gives "[::1]:25", and "mail" gives "mail:25".
    std::string place = bracketed ? "[" + server.address + "]" : server.address;
    return place + ":" + std::to_string(server.port);
}

StartRequest ParseStartArguments(const std::vector<std::string>& arguments) {
    StartRequest request;
    for (std::size_t i = 0; i < arguments.size(); ++i) {
        const std::string& argument = arguments[i];
        if (argument.size() < 2 || (argument[0] != '/' && argument[0] != '-')) continue;
        if (!SameServerName(std::string_view(argument).substr(1), "server")) continue;
        // A later switch replaces an earlier one. {"-SERVER", "Backup"} gives "Backup", while a
        // trailing "/server" gives an empty name, which FindServerByName never matches.
        request.serverName = i + 1 < arguments.size() ? arguments[++i] : std::string();
    }
    return request;
}

}  // namespace pelorin
