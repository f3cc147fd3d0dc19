/*
 * Checks a whole server list entry by entry, as the server dialog does, and collects each problem
 * with the entry's index. Each entry gets at most one name problem and one address problem,
 * because each group of checks stops at its first failure, plus a port problem. Duplicate names
 * are compared against the display names of earlier entries. So when the first entry has no name,
 * its address also counts as a taken name.
 */
#include "servers/server_list_rules.h"

#include <algorithm>
#include <cctype>

#include "core/utf8.h"

namespace pelorin {
namespace {

bool HasControl(std::string_view text) {
    // Only bytes below 0x20 and DEL count here. Bytes from 0x80 up are left to the UTF-8 check.
    return std::any_of(text.begin(), text.end(), [](char c) {
        const auto byte = static_cast<unsigned char>(c);
        return byte < 0x20 || byte == 0x7F;
    });
}

}  // namespace

const std::string& DisplayName(const ServerEntry& server) {
    // The result refers into server, so it is valid only while that entry lives unchanged.
    return server.name.empty() ? server.address : server.name;
}

bool SameServerName(std::string_view a, std::string_view b) {
    // The comparison is byte by byte, so names of different byte lengths never match. For example,
    // "Mail" matches "MAIL".
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return std::tolower(static_cast<unsigned char>(x)) ==
                      std::tolower(static_cast<unsigned char>(y));
           });
}

std::vector<ServerIssue> CheckServerList(const std::vector<ServerEntry>& servers) {
    std::vector<ServerIssue> issues;
    for (std::size_t i = 0; i < servers.size(); ++i) {
        const ServerEntry& server = servers[i];
        // Entries past the limit are reported once, at index kMaxServers, and none of them is
        // checked further.
        if (i >= kMaxServers) {
            issues.push_back({i, ServerProblem::kTooMany, 0});
            break;
        }
        // The first entry is the console's own server, kept as the settings dialog keeps it:
        // it may have no name (it is shown by its address) and, before the first setting, no
        // address either.
        const bool own = i == 0;
        if (server.name.empty()) {
            if (!own) issues.push_back({i, ServerProblem::kEmptyName, 0});
        } else if (server.name.size() > kMaxServerNameBytes) {
            issues.push_back({i, ServerProblem::kNameTooLong, 0});
        } else if (HasControl(server.name) || FirstInvalidUtf8Line(server.name) != 0) {
            issues.push_back({i, ServerProblem::kNameHasControl, 0});
        } else {
            for (std::size_t j = 0; j < i; ++j) {
                // The later entry carries the issue, with other set to the earlier one. For
                // example, entry 0 named "Mail" and entry 3 named "mail" give {3, kDuplicateName,
                // 0}.
                if (SameServerName(DisplayName(servers[j]), server.name)) {
                    issues.push_back({i, ServerProblem::kDuplicateName, j});
                    break;
                }
            }
        }
        if (server.address.empty()) {
            if (!own) issues.push_back({i, ServerProblem::kEmptyAddress, 0});
        } else if (server.address.size() > kMaxServerAddressBytes) {
            issues.push_back({i, ServerProblem::kAddressTooLong, 0});
        } else if (HasControl(server.address) || server.address.find(' ') != std::string::npos) {
            issues.push_back({i, ServerProblem::kAddressHasBlank, 0});
        }
        // The port is checked on every entry, the console's own server included.
        if (server.port < 1 || server.port > 65535) issues.push_back({i, ServerProblem::kBadPort, 0});
    }
    return issues;
}

}  // namespace pelorin
