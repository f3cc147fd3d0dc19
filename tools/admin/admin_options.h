#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "account_listing.h"
#include "bulk_options.h"
#include "command_table.h"
#include "messages.h"
#include "probe_verdict.h"
#include "threshold_range.h"
#include "protocol/address_families.h"

namespace pelorin::admin {

// Where one password comes from. Never the command line itself: other users can read it.
struct SecretOrigin {
    enum class Kind { kPrompt, kFile, kEnvironment };
    Kind kind = Kind::kPrompt;
    // The file's path or the variable's name.
    std::string source;
};

struct AdminOptions {
    // The server of a command: the one -H or PELORIN_SERVER names.
    std::string server;
    // watch: every server -H named, in order (checked as server is); one for the others.
    std::vector<std::string> servers;
    // watch --servers: the console's exported server list to watch instead.
    std::string serversFile;
    unsigned port = 25;
    // -4 or -6: the address families the connect may use; without them an IPv6 address is
    // used when it is all the server has.
    AddressFamilies families = AddressFamilies::kPreferIpv4;
    // -t: the overall limit of one run, as given; none for the administration commands
    // when it is not given, 10 s for probe and watch as in the monitoring plugins.
    std::optional<std::uint32_t> runLimitMs;
    std::string runLimitText;
    // probe's state when the limit passes.
    ProbeState limitState = ProbeState::kCritical;
    SecretOrigin adminPassword;
    SecretOrigin newAdminPassword;
    SecretOrigin accountPassword;
    bool quiet = false;
    // --json, or list's --format json.
    bool json = false;
    // list's --format names or csv: the accounts alone on standard output.
    ListFormat listFormat = ListFormat::kPane;
    // --lang; without it the locale decides.
    std::optional<Language> language;
    // Monitoring thresholds on the round trip, in seconds, in the plugins' range syntax.
    ProbeThresholds thresholds;
    unsigned intervalSeconds = 120;
    // -i was given: it then overrides the intervals of a server list too.
    bool intervalGiven = false;
    // watch: the metrics file (Prometheus text) rewritten after each probe; empty for none.
    std::string metricsFile;
    // import and reset-passwords.
    BulkOptions bulk;

    const CommandInfo* command = nullptr;
    // The command's plain argument (account or recipient), empty when it takes none.
    std::string argument;
};

struct ParsedCommandLine {
    enum class Action { kRun, kHelp, kVersion, kUsageError };
    Action action = Action::kUsageError;
    AdminOptions options;
    // Why the command line was refused (kUsageError). The language and output form asked for
    // are in options even then, when they were given.
    Message error;
    // The command named on the line, even when the rest was refused: a refused probe
    // answers in the monitoring plugins' form.
    const CommandInfo* namedCommand = nullptr;
};

using EnvironmentLookup = std::function<std::optional<std::string>(const std::string& name)>;

// arguments excludes the program name. The environment supplies PELORIN_SERVER.
ParsedCommandLine ParseCommandLine(const std::vector<std::string>& arguments,
                                   const EnvironmentLookup& environment);

}  // namespace pelorin::admin
