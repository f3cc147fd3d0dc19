/*
 * Turns the server list into CSV text and reads it back. Writing emits the header and then one
 * record for each entry, with numbers in decimal. Reading stops at the first file-wide problem
 * (size, UTF-8 or header). Otherwise it keeps only the records whose three typed fields parse,
 * runs the list rules over the kept entries, and maps those issues back to file lines before
 * sorting every issue by line.
 */
#include "servers/server_list_file.h"

#include <algorithm>
#include <charconv>

#include "core/csv_text.h"
#include "core/utf8.h"

namespace pelorin {
namespace {

// The header must match field for field, in letter case and order, so "Name,..." is refused.
const std::vector<std::string> kHeader = {"name", "address", "port", "interval", "monitoring"};

// The whole text must be one number that fits Number. "25 ", "" and "1e3" fail, and so does a
// value beyond the type's range. A leading minus passes for the signed fields.
template <typename Number>
bool ParseWhole(std::string_view text, Number& value) {
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    return !text.empty() && error == std::errc() && end == text.data() + text.size();
}

}  // namespace

std::string WriteServerListFile(const std::vector<ServerEntry>& servers) {
    std::string file = CsvLine({kHeader[0], kHeader[1], kHeader[2], kHeader[3], kHeader[4]});
    for (const ServerEntry& server : servers) {
        const std::string port = std::to_string(server.port);
        const std::string interval = std::to_string(server.interval);
        file += CsvLine({server.name, server.address, port, interval,
                         server.monitoring ? "on" : "off"});
    }
    return file;
}

ServerListFile ReadServerListFile(std::string_view bytes) {
    ServerListFile list;
    if (bytes.size() > kMaxServerListFileBytes) {
        list.issues.push_back({0, ServerFileProblem::kTooLarge});
        return list;
    }
    // A nonzero result is the first line that is not UTF-8.
    if (const std::size_t line = FirstInvalidUtf8Line(bytes); line != 0) {
        list.issues.push_back({line, ServerFileProblem::kNotUtf8});
        return list;
    }
    const CsvText csv = ReadCsv(bytes);
    if (csv.records.empty() || csv.records[0].fields != kHeader) {
        list.issues.push_back({csv.records.empty() ? 1 : csv.records[0].line,
                               ServerFileProblem::kBadHeader});
        return list;
    }
    // The line of each entry, for the rules' issues.
    std::vector<std::size_t> lines;
    for (std::size_t i = 1; i < csv.records.size(); ++i) {
        const CsvRecord& record = csv.records[i];
        const auto refuse = [&](ServerFileProblem problem) {
            list.issues.push_back({record.line, problem});
        };
        if (record.fields.size() != kHeader.size()) {
            refuse(ServerFileProblem::kWrongFieldCount);
            continue;
        }
        ServerEntry server;
        server.name = record.fields[0];
        server.address = record.fields[1];
        const std::string& monitoring = record.fields[4];
        bool good = true;
        // Each check runs even after an earlier one fails, so one record can report port, interval
        // and monitoring problems together on its line.
        if (!ParseWhole(record.fields[2], server.port)) refuse(ServerFileProblem::kBadPort), good = false;
        if (!ParseWhole(record.fields[3], server.interval)) {
            refuse(ServerFileProblem::kBadInterval), good = false;
        }
        if (monitoring != "on" && monitoring != "off") {
            refuse(ServerFileProblem::kBadMonitoring), good = false;
        }
        server.monitoring = monitoring == "on";
        // A refused record is not kept, so the rules below, such as duplicate names, compare only
        // the kept entries.
        if (!good) continue;
        list.servers.push_back(std::move(server));
        // lines stays parallel to servers, so an issue's index finds its file line.
        lines.push_back(record.line);
        // Keeping one entry past kMaxServers lets CheckServerList report kTooMany on that line.
        // The records after it are not read or checked.
        if (list.servers.size() > kMaxServers) break;
    }
    if (csv.unclosedQuoteLine != 0) {
        list.issues.push_back({csv.unclosedQuoteLine, ServerFileProblem::kUnclosedQuote});
    }
    for (const ServerIssue& issue : CheckServerList(list.servers)) {
        list.issues.push_back({lines[issue.index], ServerFileProblem::kRule, issue.problem});
    }
    // The stable sort keeps issues that share a line in the order they were found.
    std::stable_sort(list.issues.begin(), list.issues.end(),
                     [](const ServerFileIssue& a, const ServerFileIssue& b) { return a.line < b.line; });
    return list;
}

}  // namespace pelorin
