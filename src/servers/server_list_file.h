#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "servers/server_entry.h"
#include "servers/server_list_rules.h"

namespace pelorin {

// The server list as a file people edit and scripts read: UTF-8 comma-separated text, CR LF,
// the header "name,address,port,interval,monitoring", one server a line in the console's
// order, monitoring "on" or "off". Spreadsheets open and save it as it is; pelorin-admin's
// watch reads it.

// Far more than kMaxServers lines of the longest fields.
inline constexpr std::size_t kMaxServerListFileBytes = 1024 * 1024;

std::string WriteServerListFile(const std::vector<ServerEntry>& servers);

enum class ServerFileProblem {
    kTooLarge,         // over kMaxServerListFileBytes: nothing read
    kNotUtf8,
    kBadHeader,
    kWrongFieldCount,
    kBadPort,          // not a whole number
    kBadInterval,      // not a whole number of seconds that fits 32 bits
    kBadMonitoring,    // neither "on" nor "off"
    kUnclosedQuote,
    kRule,             // the entry breaks a rule of the list: see `rule`
};

struct ServerFileIssue {
    std::size_t line = 0;
    ServerFileProblem problem = ServerFileProblem::kTooLarge;
    ServerProblem rule = ServerProblem::kEmptyName;  // kRule only
};

struct ServerListFile {
    std::vector<ServerEntry> servers;
    std::vector<ServerFileIssue> issues;  // the list may replace the console's only when empty
};

// Every entry is checked first, as the server dialog checks it.
ServerListFile ReadServerListFile(std::string_view bytes);

}  // namespace pelorin
