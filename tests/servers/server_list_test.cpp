/*
 * Tests three functions of the server list without a server: CheckServerList's rules over a whole
 * list, writing and reading the server list file with per-line issues, and ScopeOfAddress's
 * sorting of addresses into loopback, private and other. Issues and the loop in the file test
 * flatten issue lists into strings of index:code; with a duplicate's other index after <, so a
 * single comparison checks both which entries are flagged and in what order.
 */
#include <gtest/gtest.h>

#include <string>

#include "servers/address_scope.h"
#include "servers/server_list_file.h"
#include "servers/server_list_rules.h"

namespace pelorin::testing {
namespace {

// Only name, address and port are set; every other field keeps its default, which the file round
// trip then changes for two entries.
ServerEntry Server(const char* name, const char* address, std::int32_t port = 25) {
    ServerEntry server;
    server.name = name;
    server.address = address;
    server.port = port;
    return server;
}

// Example: an issue at index 2 with kDuplicateName against index 1 becomes 2:<code><1; where code
// is the enum's integer value.
std::string Issues(const std::vector<ServerIssue>& issues) {
    std::string text;
    for (const ServerIssue& issue : issues) {
        text += std::to_string(issue.index) + ":" + std::to_string(static_cast<int>(issue.problem));
        if (issue.problem == ServerProblem::kDuplicateName) text += "<" + std::to_string(issue.other);
        text += ";";
    }
    return text;
}

std::string Code(ServerProblem problem) { return std::to_string(static_cast<int>(problem)); }

TEST(ServerListRulesTest, TheDialogsChecksOverTheWholeList) {
    const std::vector<ServerEntry> servers = {
        Server("", ""),  // the console's own before its first setting: kept
        Server("Mail", "10.0.0.2"),
        Server("MAIL", "10.0.0.3"),
        Server("", "10.0.0.4"),
        Server(std::string(kMaxServerNameBytes + 1, 'n').c_str(), "h"),
        Server("tab\there", "h"),
        Server("no address", ""),
        Server("blank", "mail .example"),
        Server("port 0", "h", 0),
        Server("port 65536", "h", 65536),
        Server("port 65535", "h", 65535),
    };
    // Entries 2 to 9 each draw exactly one issue, in index order; index 2 clashes with 1 because
    // names compare without case, index 0 with empty name and address draws none, and port 65535
    // at index 10 passes.
    EXPECT_EQ(Issues(CheckServerList(servers)),
              "2:" + Code(ServerProblem::kDuplicateName) + "<1;3:" + Code(ServerProblem::kEmptyName) +
                  ";4:" + Code(ServerProblem::kNameTooLong) + ";5:" + Code(ServerProblem::kNameHasControl) +
                  ";6:" + Code(ServerProblem::kEmptyAddress) + ";7:" + Code(ServerProblem::kAddressHasBlank) +
                  ";8:" + Code(ServerProblem::kBadPort) + ";9:" + Code(ServerProblem::kBadPort) + ";");

    // The console's own server without a name goes by its address, which another may not take.
    EXPECT_EQ(Issues(CheckServerList({Server("", "mail.example"), Server("Mail.Example", "h")})),
              "1:" + Code(ServerProblem::kDuplicateName) + "<0;");

    // kMaxServers + 1 entries with distinct names give a single issue, kTooMany, on the first
    // entry past the limit, whose index is kMaxServers.
    std::vector<ServerEntry> many(kMaxServers + 1, Server("x", "h"));
    for (std::size_t i = 0; i < many.size(); ++i) many[i].name = "s" + std::to_string(i);
    EXPECT_EQ(Issues(CheckServerList(many)), std::to_string(kMaxServers) + ":" + Code(ServerProblem::kTooMany) + ";");
}

TEST(ServerListFileTest, WrittenListsReadBackWhole) {
    // Non-ASCII text, a comma, quotes, a bracketed IPv6 address, interval 0 and monitoring off
    // must all survive writing and reading with no issues and compare equal.
    std::vector<ServerEntry> servers = {Server("", "127.0.0.1"), Server("總公司, 台北", "mail.example", 2525),
                                        Server("\"quoted\"", "[::1]", 587)};
    servers[1].interval = 0;
    servers[2].monitoring = false;
    const ServerListFile read = ReadServerListFile(WriteServerListFile(servers));
    EXPECT_TRUE(read.issues.empty());
    EXPECT_EQ(read.servers, servers);
}

TEST(ServerListFileTest, EveryBadEntryIsNamedByItsLine) {
    const std::string file =
        "name,address,port,interval,monitoring\r\n"
        "own,127.0.0.1,25,120,on\r\n"
        "a,h,twenty-five,120,on\r\n"
        "b,h,25,2147483648,on\r\n"
        "c,h,25,60,yes\r\n"
        "d,h,25\r\n"
        "e,h,70000,60,on\r\n"
        "OWN,h2,25,60,off\r\n";
    const ServerListFile read = ReadServerListFile(file);
    std::string issues;
    for (const ServerFileIssue& issue : read.issues) {
        issues += std::to_string(issue.line) + ":" + std::to_string(static_cast<int>(issue.problem));
        if (issue.problem == ServerFileProblem::kRule) issues += "/" + Code(issue.rule);
        issues += ";";
    }
    const auto code = [](ServerFileProblem p) { return std::to_string(static_cast<int>(p)); };
    EXPECT_EQ(issues, "3:" + code(ServerFileProblem::kBadPort) + ";4:" + code(ServerFileProblem::kBadInterval) +
                          ";5:" + code(ServerFileProblem::kBadMonitoring) + ";6:" +
                          code(ServerFileProblem::kWrongFieldCount) + ";7:" + code(ServerFileProblem::kRule) +
                          "/" + Code(ServerProblem::kBadPort) + ";8:" + code(ServerFileProblem::kRule) + "/" +
                          Code(ServerProblem::kDuplicateName) + ";");

    EXPECT_EQ(ReadServerListFile("name,address\r\n").issues.at(0).problem, ServerFileProblem::kBadHeader);
    EXPECT_EQ(ReadServerListFile("name,address,port,interval,monitoring\r\n\xFF,h,25,1,on\r\n").issues.at(0).line,
              2u);
    EXPECT_EQ(ReadServerListFile(std::string(kMaxServerListFileBytes + 1, ' ')).issues.at(0).problem,
              ServerFileProblem::kTooLarge);
}

TEST(AddressScopeTest, OnlyLoopbackAndPrivateNetworksGoWithoutTheWarning) {
    struct Case {
        const char* address;
        AddressScope scope;
    };
    const Case cases[] = {
        {"127.0.0.1", AddressScope::kLoopback},     {"127.255.1.9", AddressScope::kLoopback},
        {"::1", AddressScope::kLoopback},           {"[::1]", AddressScope::kLoopback},
        {"LocalHost", AddressScope::kLoopback},     {"10.1.2.3", AddressScope::kPrivate},
        {"172.16.0.1", AddressScope::kPrivate},     {"172.31.255.255", AddressScope::kPrivate},
        {"172.32.0.1", AddressScope::kOther},       {"192.168.1.1", AddressScope::kPrivate},
        {"192.169.1.1", AddressScope::kOther},      {"169.254.0.5", AddressScope::kPrivate},
        {"100.64.0.1", AddressScope::kPrivate},     {"100.128.0.1", AddressScope::kOther},
        {"8.8.8.8", AddressScope::kOther},          {"256.1.1.1", AddressScope::kOther},
        {"10.1.2", AddressScope::kOther},           // a shorthand some resolvers take: warned
        {"fd12:3456::1", AddressScope::kPrivate},   {"fe80::1", AddressScope::kPrivate},
        {"fc:1::1", AddressScope::kOther},          {"2001:db8::1", AddressScope::kOther},
        {"mailhost", AddressScope::kPrivate},       {"mail.corp.internal", AddressScope::kPrivate},
        {"nas.local.", AddressScope::kPrivate},     {"mail.example.com", AddressScope::kOther},
        {"", AddressScope::kOther},
    };
    for (const Case& c : cases) EXPECT_EQ(ScopeOfAddress(c.address), c.scope) << c.address;
}

}  // namespace
}  // namespace pelorin::testing
