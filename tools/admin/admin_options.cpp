/*
 * Turns the program's arguments into a ParsedCommandLine. Parser walks the words once: TakeOption
 * consumes each option and its value into result.options, and positional words are collected for
 * Finish, which names the command and checks how the options fit together. The first wrong option
 * stops the walk through Refuse, which still looks ahead for the command, --json and --lang so the
 * error can be told in the form and language asked for. --help and --version end the walk at once.
 * Every path returns result with its action set, and only Finish sets kRun.
 */
#include "admin_options.h"

#include "server_host.h"
#include "watch_targets.h"

#include "option_number.h"

#include <charconv>
#include <cmath>
#include <string_view>

namespace pelorin::admin {

namespace {

// The upper bound of -t, one day in seconds; as milliseconds (86,400,000) it still fits the
// uint32_t of runLimitMs.
constexpr double kMaxSeconds = 86400.0;

// Plain decimal seconds such as 10, 0.5 or 2.250; no signs, exponents or blanks.
bool ParseSeconds(std::string_view text, double& value) {
    // Requiring a digit first rules out signs, blanks and a leading point such as .5.
    // chars_format::fixed stops at an exponent, so 1e3 ends after the 1 and fails the end check
    // below.
    if (text.empty() || text.front() < '0' || text.front() > '9') return false;
    double parsed = 0;
    auto [end, error] =
        std::from_chars(text.data(), text.data() + text.size(), parsed, std::chars_format::fixed);
    // The whole text must be consumed: 10s stops at the s and is refused.
    if (error != std::errc() || end != text.data() + text.size()) return false;
    if (!std::isfinite(parsed) || parsed > kMaxSeconds) return false;
    value = parsed;
    return true;
}

// One Parser serves one Parse call: index, serverOptions, formatText and the two given flags carry
// state from TakeOption to Finish.
class Parser {
public:
    Parser(const std::vector<std::string>& arguments, const EnvironmentLookup& environment)
        : arguments(arguments), environment(environment) {}

    ParsedCommandLine Parse() {
        std::vector<std::string> positional;
        bool optionsEnded = false;
        // index is a member because Value moves it past an option's value, so the loop then skips
        // the word that was consumed.
        for (index = 0; index < arguments.size(); ++index) {
            const std::string& word = arguments[index];
            // After --, and for a lone -, an empty word or any word not starting with -, the word
            // is positional; with -- -x, -x becomes the command or its argument.
            if (optionsEnded || word == "-" || word.empty() || word[0] != '-') {
                positional.push_back(word);
            } else if (word == "--") {
                optionsEnded = true;
            } else if (!TakeOption(word)) {
                return Refuse(positional);
            }
            // Checked after each word: in --bad --help the wrong option is refused first, while in
            // --help --bad everything after --help is ignored.
            if (result.action == ParsedCommandLine::Action::kHelp ||
                result.action == ParsedCommandLine::Action::kVersion) {
                return result;
            }
        }
        return Finish(positional);
    }

private:
    // Consumes one option (and its value); false with result.error set when it is wrong.
    bool TakeOption(const std::string& word) {
        std::string name = word;
        std::optional<std::string> inlineValue;
        // Only long options split at the first =: --port=25 gives --port and 25, while -p=25 stays
        // one name and is refused as unknown. --password=x splits too and is caught further down.
        if (word.rfind("--", 0) == 0) {
            std::size_t equals = word.find('=');
            if (equals != std::string::npos) {
                name = word.substr(0, equals);
                inlineValue = word.substr(equals + 1);
            }
        }
        AdminOptions& options = result.options;
        if (name == "--help" || name == "-h")
            return Flag(name, inlineValue,
                        [&] { result.action = ParsedCommandLine::Action::kHelp; });
        if (name == "--version" || name == "-V")
            return Flag(name, inlineValue,
                        [&] { result.action = ParsedCommandLine::Action::kVersion; });
        if (name == "--quiet" || name == "-q") {
            return Flag(name, inlineValue, [&] { options.quiet = true; });
        }
        if (name == "--json") return Flag(name, inlineValue, [&] { options.json = true; });
        if (name == "--ipv4" || name == "-4") {
            return Flag(name, inlineValue, [&] { options.families = AddressFamilies::kIpv4Only; });
        }
        if (name == "--ipv6" || name == "-6") {
            return Flag(name, inlineValue, [&] { options.families = AddressFamilies::kIpv6Only; });
        }

        // Value fills this from the inline part or from the next word, which it takes even when
        // that word starts with -, so -p -4 tries -4 as the port.
        std::string value;
        // -H is the monitoring plugins' name for the host.
        if (name == "--server" || name == "-s" || name == "-H") {
            if (!Value(name, inlineValue, value)) return false;
            if (value.empty()) return Error({Text::kServerNeedsHost, {}});
            // Kept as given; they become options.servers only in Finish, once the command is known
            // and the environment has been consulted.
            serverOptions.push_back(value);
            return true;
        }
        if (name == "--servers") {
            if (!Value(name, inlineValue, value)) return false;
            if (value.empty()) return Error({Text::kServersFileNeedsPath, {}});
            options.serversFile = value;
            return true;
        }
        if (name == "--port" || name == "-p") {
            if (!Value(name, inlineValue, value)) return false;
            if (!ParseUnsigned(value, 1, 65535, options.port)) {
                return Error({Text::kPortRange, {}});
            }
            return true;
        }
        if (name == "--timeout" || name == "-t") {
            if (!Value(name, inlineValue, value)) return false;
            // -t takes seconds with an optional :state, as in 2.250:warning; without a colon,
            // colon is npos and substr takes the whole value.
            std::size_t colon = value.find(':');
            double seconds = 0;
            // Anything below a millisecond is refused: 0.0005 would round to 0 ms.
            if (!ParseSeconds(value.substr(0, colon), seconds) || seconds < 0.001) {
                return Error({Text::kTimeoutRange, {}});
            }
            if (colon != std::string::npos) {
                std::optional<ProbeState> state = ParseProbeState(value.substr(colon + 1));
                if (!state) return Error({Text::kTimeoutRange, {}});
                options.limitState = *state;
            }
            // Rounded to whole milliseconds: 2.250 gives 2250 and 0.0015 gives 2. runLimitText
            // keeps the seconds as typed, for the reason shown when the limit passes.
            options.runLimitMs = static_cast<std::uint32_t>(std::lround(seconds * 1000.0));
            options.runLimitText = value.substr(0, colon);
            return true;
        }
        if (name == "--warning" || name == "-w") {
            // Recorded so that FitDefaultThreshold in Finish knows which of the two ranges the
            // user set.
            warningGiven = true;
            return Threshold(name, inlineValue, options.thresholds.warning);
        }
        if (name == "--critical" || name == "-c") {
            criticalGiven = true;
            return Threshold(name, inlineValue, options.thresholds.critical);
        }
        if (name == "--interval" || name == "-i") {
            if (!Value(name, inlineValue, value)) return false;
            if (!ParseUnsigned(value, 1, 86400, options.intervalSeconds)) {
                return Error({Text::kIntervalRange, {}});
            }
            options.intervalGiven = true;
            return true;
        }
        if (name == "--lang") {
            if (!Value(name, inlineValue, value)) return false;
            // LanguageOfOption yields nothing for an unknown value, and the option is then
            // refused.
            options.language = LanguageOfOption(value);
            if (!options.language) return Error({Text::kLanguageChoice, {}});
            return true;
        }
        if (name == "--format") {
            if (!Value(name, inlineValue, value)) return false;
            if (value == "names") {
                options.listFormat = ListFormat::kNames;
            } else if (value == "csv") {
                options.listFormat = ListFormat::kCsv;
            } else if (value == "json") {
                // json is list's spelling of --json: the format stays kPane, and TakeJsonFormat
                // later sets options.json from formatText, where the last --format given wins.
                options.listFormat = ListFormat::kPane;
            } else {
                return Error({Text::kFormatChoice, {}});
            }
            formatText = value;
            return true;
        }
        if (name == "--metrics-file") {
            if (!Value(name, inlineValue, value)) return false;
            if (value.empty()) return Error({Text::kMetricsNeedsPath, {}});
            options.metricsFile = value;
            return true;
        }
        if (name == "--password-file") {
            return Secret(name, inlineValue, SecretOrigin::Kind::kFile, options.adminPassword);
        }
        if (name == "--password-env") {
            return Secret(name, inlineValue, SecretOrigin::Kind::kEnvironment,
                          options.adminPassword);
        }
        if (name == "--new-password-file") {
            return Secret(name, inlineValue, SecretOrigin::Kind::kFile, options.newAdminPassword);
        }
        if (name == "--new-password-env") {
            return Secret(name, inlineValue, SecretOrigin::Kind::kEnvironment,
                          options.newAdminPassword);
        }
        if (name == "--account-password-file") {
            return Secret(name, inlineValue, SecretOrigin::Kind::kFile, options.accountPassword);
        }
        if (name == "--account-password-env") {
            return Secret(name, inlineValue, SecretOrigin::Kind::kEnvironment,
                          options.accountPassword);
        }
        // BulkOptionTakesValue answers only for bulk options: nullopt falls through to the checks
        // below, true needs a value, and false refuses an inline one and passes value empty to
        // ApplyBulkOption.
        if (std::optional<bool> takesValue = BulkOptionTakesValue(name)) {
            if (*takesValue && !Value(name, inlineValue, value)) return false;
            if (!*takesValue && inlineValue) return Error({Text::kTakesNoValue, {name}});
            std::optional<Message> problem = ApplyBulkOption(name, value, options.bulk);
            return problem ? Error(*problem) : true;
        }
        // Options that would carry the secret itself get their own refusal rather than the
        // unknown-option one, also in the --password=x form.
        if (name == "--password" || name == "--new-password" || name == "--account-password") {
            return Error({Text::kPasswordOnCommandLine, {name}});
        }
        return Error({Text::kUnknownOption, {name}});
    }

    template <typename Apply>
    bool Flag(const std::string& name, const std::optional<std::string>& inlineValue, Apply apply) {
        // A flag refuses an inline value, as in --json=yes.
        if (inlineValue) return Error({Text::kTakesNoValue, {name}});
        apply();
        return true;
    }

    bool Value(const std::string& name, const std::optional<std::string>& inlineValue,
               std::string& value) {
        if (inlineValue) {
            value = *inlineValue;
            return true;
        }
        // A value-taking option as the last word has nothing to take.
        if (index + 1 >= arguments.size()) return Error({Text::kNeedsValue, {name}});
        value = arguments[++index];
        return true;
    }

    bool Threshold(const std::string& name, const std::optional<std::string>& inlineValue,
                   ThresholdRange& range) {
        std::string value;
        if (!Value(name, inlineValue, value)) return false;
        std::optional<ThresholdRange> parsed = ParseThresholdRange(value);
        if (!parsed) {
            return Error({Text::kThresholdSyntax, {name}});
        }
        range = *parsed;
        return true;
    }

    bool Secret(const std::string& name, const std::optional<std::string>& inlineValue,
                SecretOrigin::Kind kind, SecretOrigin& origin) {
        std::string value;
        if (!Value(name, inlineValue, value)) return false;
        if (value.empty()) return Error({Text::kNeedsNonEmptyValue, {name}});
        // Each password may come from one place only. A second --password-file or --password-env
        // for the same password, even of the same kind, is refused because origin is no longer
        // kPrompt.
        if (origin.kind != SecretOrigin::Kind::kPrompt) {
            return Error({Text::kSecondSecretSource, {name}});
        }
        origin.kind = kind;
        origin.source = value;
        return true;
    }

    bool Error(Message message) {
        result.error = message;
        return false;
    }

    ParsedCommandLine Refuse(const std::vector<std::string>& positional) {
        // The command is looked for first among the positional words, then after the word the
        // failing option had reached. For -p 0 probe, Value has already moved index to 0, so the
        // search starts at probe.
        if (!positional.empty()) result.namedCommand = FindCommand(positional.front());
        // The command may follow the refused option; look for it so probe can answer in form.
        for (std::size_t i = index + 1; !result.namedCommand && i < arguments.size(); ++i) {
            result.namedCommand = FindCommand(arguments[i]);
        }
        // The error is told in the language and form asked for, wherever that was asked.
        for (std::size_t i = index + 1; i < arguments.size(); ++i) {
            const std::string& word = arguments[i];
            // Words after -- are positional, so an option-like word there is not taken as a form
            // or language.
            if (word == "--") break;
            if (word == "--json" || word == "--format=json" ||
                (word == "--format" && i + 1 < arguments.size() && arguments[i + 1] == "json")) {
                result.options.json = true;
            }
            std::optional<Language> language;
            if (word.rfind("--lang=", 0) == 0) language = LanguageOfOption(word.substr(7));
            if (word == "--lang" && i + 1 < arguments.size()) {
                language = LanguageOfOption(arguments[i + 1]);
            }
            // A --lang already taken before the failure wins over one found here.
            if (language && !result.options.language) result.options.language = language;
        }
        TakeJsonFormat();
        result.action = ParsedCommandLine::Action::kUsageError;
        return result;
    }

    // --format json is --json: whatever is refused after it is told in JSON too.
    void TakeJsonFormat() {
        if (formatText == "json") result.options.json = true;
    }

    // action starts as kUsageError, so each early return below is a refusal. The checks run in a
    // fixed order and the first that fails sets the error.
    ParsedCommandLine Finish(const std::vector<std::string>& positional) {
        AdminOptions& options = result.options;
        // Done before any check, so every refusal below is also told in JSON when --format json
        // was given.
        TakeJsonFormat();
        result.action = ParsedCommandLine::Action::kUsageError;
        if (positional.empty()) {
            result.error = {Text::kNoCommand, {}};
            return result;
        }
        options.command = FindCommand(positional.front());
        result.namedCommand = options.command;
        if (!options.command) {
            result.error = {Text::kUnknownCommand, {positional.front()}};
            return result;
        }
        if (formatText) {
            if (options.command->name != "list") {
                result.error = {Text::kFormatOnlyForList,
                                {*formatText, std::string(options.command->name)}};
                return result;
            }
            // --format names or csv asks for plain names, which --json contradicts; --format json
            // together with --json asks for the same thing twice and is allowed.
            if (*formatText != "json" && options.json) {
                result.error = {Text::kFormatNotWithJson, {*formatText}};
                return result;
            }
        }
        if (!options.bulk.firstGiven.empty() && !options.command->isBulk) {
            result.error = {Text::kBulkOptionOnlyForFiles,
                            {options.bulk.firstGiven, std::string(options.command->name)}};
            return result;
        }
        std::size_t wanted = options.command->ArgumentName().empty() ? 0 : 1;
        // positional holds the command first: the command word alone gives a size of 1, right when
        // it takes no argument, and one more word gives 2, right when it takes one.
        if (positional.size() - 1 != wanted) {
            std::string name(options.command->name);
            result.error = wanted == 0
                               ? Message{Text::kTakesNoArgument, {name}}
                               : Message{Text::kNeedsOneArgument,
                                         {name, std::string(options.command->ArgumentName())}};
            return result;
        }
        if (wanted == 1) {
            options.argument = positional[1];
            if (options.argument.empty()) {
                result.error = {Text::kArgumentEmpty,
                                {std::string(options.command->ArgumentName())}};
                return result;
            }
        }
        // The defaults are fitted first, so the consistency check compares the ranges that will
        // actually be used.
        FitDefaultThreshold(options.thresholds.warning, warningGiven, options.thresholds.critical,
                            criticalGiven);
        if (!ThresholdsConsistent(options.thresholds.warning, options.thresholds.critical)) {
            result.error = {Text::kThresholdsInconsistent,
                            {options.thresholds.warning.text, options.thresholds.critical.text}};
            return result;
        }
        const bool watch = options.command->name == "watch";
        // With a server list the host checks below are skipped: it must not be combined with -H,
        // and options.servers and options.server stay empty.
        if (!options.serversFile.empty()) {
            // The list names the servers, their ports and intervals.
            if (!watch) {
                result.error = {Text::kServersFileOnlyWatch, {}};
            } else if (!serverOptions.empty()) {
                result.error = {Text::kServersFileAndHost, {}};
            } else {
                result.action = ParsedCommandLine::Action::kRun;
            }
            return result;
        }
        // Several -H are for watch alone, and even there at most kMaxWatchedServers.
        if (serverOptions.size() > 1 && !watch) {
            result.error = {Text::kSeveralServersOnlyWatch, {std::string(options.command->name)}};
            return result;
        }
        if (serverOptions.size() > kMaxWatchedServers) {
            result.error = {
                Text::kTooManyServers,
                {std::to_string(kMaxWatchedServers), std::to_string(serverOptions.size())}};
            return result;
        }
        // PELORIN_SERVER is read only when no -H was given; unset and empty both count as no
        // server.
        if (serverOptions.empty()) {
            std::optional<std::string> fromEnvironment = environment("PELORIN_SERVER");
            if (!fromEnvironment || fromEnvironment->empty()) {
                result.error = {Text::kNoServer, {}};
                return result;
            }
            serverOptions.push_back(*fromEnvironment);
        }
        for (const std::string& given : serverOptions) {
            CheckedHost checked = CheckServerHost(given, options.families);
            if (checked.problem) {
                result.error = {HostProblemText(*checked.problem), {given}};
                return result;
            }
            // The comparison is on checked.host, the form CheckServerHost returned, not on the
            // text given.
            for (const std::string& earlier : options.servers) {
                if (earlier == checked.host) {
                    // Its lines and its metrics could not be told apart.
                    result.error = {Text::kServerGivenTwice, {given}};
                    return result;
                }
            }
            options.servers.push_back(std::move(checked.host));
        }
        // servers is not empty here: serverOptions held at least one entry, and each entry was
        // either pushed or ended the call with an error.
        options.server = options.servers.front();
        result.action = ParsedCommandLine::Action::kRun;
        return result;
    }

    // References to the caller's objects, so a Parser must not outlive the call that made it;
    // ParseCommandLine uses it only as a temporary.
    const std::vector<std::string>& arguments;
    const EnvironmentLookup& environment;
    std::size_t index = 0;
    std::vector<std::string> serverOptions;
    // --format's value, the last one given.
    std::optional<std::string> formatText;
    bool warningGiven = false;
    bool criticalGiven = false;
    ParsedCommandLine result;
};

}  // namespace

ParsedCommandLine ParseCommandLine(const std::vector<std::string>& arguments,
                                   const EnvironmentLookup& environment) {
    return Parser(arguments, environment).Parse();
}

}  // namespace pelorin::admin
