/*
 * Turns either a -H host list or the console's exported server list into watch targets.
 * ReadServerListTargets reads at most one byte past the list's size bound and hands the bytes to
 * TargetsOfServerList. That function lets ReadServerListFile check the whole file and reports only
 * its first issue, through ProblemText. It then reads the CSV again only to learn each server's
 * line, applies the interval and host checks, and skips servers that are not monitored. Every
 * refusal leaves an empty target list and a one-line error that names the file and the line.
 */
#include "watch_targets.h"

#include <filesystem>
#include <fstream>
#include <iterator>

#include "core/csv_text.h"
#include "server_host.h"
#include "servers/server_list_file.h"
#include "servers/server_list_rules.h"

namespace pelorin::admin {

namespace {

// The longest interval -i takes; the list is held to the same.
constexpr std::int32_t kMaxIntervalSeconds = 86400;

// A file-level problem is answered by the first switch. kRule goes on to the second switch.
// kTooMany, and any value neither switch names, ends at the final return.
Message ProblemText(const ServerFileIssue& issue) {
    switch (issue.problem) {
        case ServerFileProblem::kTooLarge:
            // The size bound goes into the message as decimal bytes.
            return {Text::kListTooLarge, {std::to_string(kMaxServerListFileBytes)}};
        case ServerFileProblem::kNotUtf8:
            return {Text::kListNotUtf8, {}};
        case ServerFileProblem::kBadHeader:
            return {Text::kListBadHeader, {}};
        case ServerFileProblem::kWrongFieldCount:
            return {Text::kListFieldCount, {}};
        case ServerFileProblem::kBadPort:
            return {Text::kListBadPort, {}};
        case ServerFileProblem::kBadInterval:
            return {Text::kListBadInterval, {}};
        case ServerFileProblem::kBadMonitoring:
            return {Text::kListBadMonitoring, {}};
        case ServerFileProblem::kUnclosedQuote:
            return {Text::kListUnclosedQuote, {}};
        case ServerFileProblem::kRule:
            break;
    }
    switch (issue.rule) {
        case ServerProblem::kEmptyName:
            return {Text::kListEmptyName, {}};
        case ServerProblem::kNameTooLong:
            return {Text::kListNameTooLong, {std::to_string(kMaxServerNameBytes)}};
        case ServerProblem::kNameHasControl:
            return {Text::kListNameHasControl, {}};
        case ServerProblem::kDuplicateName:
            return {Text::kListDuplicateName, {}};
        case ServerProblem::kEmptyAddress:
            return {Text::kListEmptyAddress, {}};
        case ServerProblem::kAddressTooLong:
            return {Text::kListAddressTooLong, {std::to_string(kMaxServerAddressBytes)}};
        case ServerProblem::kAddressHasBlank:
            return {Text::kListAddressHasBlank, {}};
        case ServerProblem::kBadPort:
            return {Text::kListBadPort, {}};
        case ServerProblem::kTooMany:
            break;
    }
    return {Text::kListTooMany, {std::to_string(kMaxServers)}};
}

}  // namespace

std::vector<WatchTarget> TargetsOfHosts(const std::vector<std::string>& hosts, unsigned port,
                                        std::uint32_t intervalSeconds) {
    std::vector<WatchTarget> targets;
    // A host given with -H serves as both its display name and its address.
    for (const std::string& host : hosts) targets.push_back({host, host, port, intervalSeconds});
    return targets;
}

TargetList TargetsOfServerList(std::string_view bytes, const std::string& path,
                               std::optional<std::uint32_t> interval, AddressFamilies families,
                               const Messages& texts) {
    TargetList list;
    // Sets the error, empties any targets gathered so far, and returns a copy of the list, so each
    // early return hands back no usable targets.
    auto refuse = [&](std::size_t line, const Message& problem) {
        // Line 0 is the file as a whole, such as one over the size bound.
        list.error = line == 0 ? texts(Text::kServersFileWhole, {path, texts(problem)})
                               : texts(Text::kServersFileLine,
                                       {path, std::to_string(line), texts(problem)});
        list.targets.clear();
        return list;
    };
    const ServerListFile file = ReadServerListFile(bytes);
    if (!file.issues.empty())
        return refuse(file.issues.front().line, ProblemText(file.issues.front()));
    // With no issue every record after the header is a server, in order: their lines.
    const CsvText records = ReadCsv(bytes);
    for (std::size_t i = 0; i < file.servers.size(); ++i) {
        const ServerEntry& server = file.servers[i];
        // Record 0 is the header, so server i sits in record i + 1.
        const std::size_t line = records.records[i + 1].line;
        // This check comes before the monitoring check, so an over-long interval refuses the whole
        // list even when that server is not watched.
        if (server.interval > kMaxIntervalSeconds)
            return refuse(line, {Text::kListBadInterval, {}});
        // The console does not probe these either.
        if (!server.monitoring || server.interval <= 0) continue;
        CheckedHost host = CheckServerHost(server.address, families);
        if (host.problem) {
            // A host that does not pass the address-family check refuses the whole list rather
            // than dropping that one server.
            return refuse(line, {HostProblemText(*host.problem), {server.address}});
        }
        // Here server.interval is between 1 and 86400, so the unsigned cast keeps its value. A -i
        // value replaces every server's own interval.
        list.targets.push_back({DisplayName(server), host.host, static_cast<unsigned>(server.port),
                                interval.value_or(static_cast<std::uint32_t>(server.interval))});
    }
    // A valid list in which no server is watched still fails, with its own message.
    if (list.targets.empty()) list.error = texts(Text::kServersFileNoneWatched, {path});
    return list;
}

TargetList ReadServerListTargets(const std::string& path, std::optional<std::uint32_t> interval,
                                 AddressFamilies families, const Messages& texts) {
    // The path is UTF-8 on every system; the u8 form keeps it so on Windows.
    std::ifstream file(std::filesystem::path(std::u8string(path.begin(), path.end())),
                       std::ios::binary);
    std::string bytes;
    if (file) {
        // One byte past the reader's bound is enough for it to refuse the file.
        bytes.resize(kMaxServerListFileBytes + 1);
        file.read(bytes.data(), static_cast<std::streamsize>(bytes.size()));
        // gcount trims the buffer to what was actually read, which is less than the buffer
        // whenever the file is shorter.
        bytes.resize(static_cast<std::size_t>(file.gcount()));
    }
    // A short read sets both failbit and eofbit, which is the normal end of a small file. A file
    // that failed to open, or a read that failed without reaching the end, counts as unreadable.
    if (!file && !file.eof()) {
        TargetList list;
        list.error = texts(Text::kServersFileUnreadable, {path});
        return list;
    }
    return TargetsOfServerList(bytes, path, interval, families, texts);
}

}  // namespace pelorin::admin
