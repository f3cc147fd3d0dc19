#include "admin_options.h"

#include <charconv>
#include <cmath>
#include <string_view>

namespace pelorin::admin {

namespace {

constexpr double kMaxSeconds = 86400.0;

bool ParseUnsigned(std::string_view text, unsigned low, unsigned high, unsigned& value) {
    unsigned parsed = 0;
    auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), parsed);
    if (text.empty() || error != std::errc() || end != text.data() + text.size()) return false;
    if (parsed < low || parsed > high) return false;
    value = parsed;
    return true;
}

// Plain decimal seconds such as 10, 0.5 or 2.250; no signs, exponents or blanks.
bool ParseSeconds(std::string_view text, double& value) {
    if (text.empty() || text.front() < '0' || text.front() > '9') return false;
    double parsed = 0;
    auto [end, error] =
        std::from_chars(text.data(), text.data() + text.size(), parsed, std::chars_format::fixed);
    if (error != std::errc() || end != text.data() + text.size()) return false;
    if (!std::isfinite(parsed) || parsed > kMaxSeconds) return false;
    value = parsed;
    return true;
}

class Parser {
public:
    Parser(const std::vector<std::string>& arguments, const EnvironmentLookup& environment)
        : arguments(arguments), environment(environment) {}

    ParsedCommandLine Parse() {
        std::vector<std::string> positional;
        bool optionsEnded = false;
        for (index = 0; index < arguments.size(); ++index) {
            const std::string& word = arguments[index];
            if (optionsEnded || word == "-" || word.empty() || word[0] != '-') {
                positional.push_back(word);
            } else if (word == "--") {
                optionsEnded = true;
            } else if (!TakeOption(word)) {
                return Refuse(positional);
            }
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

        std::string value;
        if (name == "--server" || name == "-s") {
            if (!Value(name, inlineValue, value)) return false;
            if (value.empty()) return Error("--server needs a host name or address");
            serverOption = value;
            return true;
        }
        if (name == "--port" || name == "-p") {
            if (!Value(name, inlineValue, value)) return false;
            if (!ParseUnsigned(value, 1, 65535, options.port)) {
                return Error("--port must be a number from 1 to 65535");
            }
            return true;
        }
        if (name == "--timeout" || name == "-t") {
            double seconds = 0;
            if (!Value(name, inlineValue, value)) return false;
            if (!ParseSeconds(value, seconds) || seconds < 0.001) {
                return Error("--timeout must be a number of seconds from 0.001 to 86400");
            }
            options.timeoutMs = static_cast<std::uint32_t>(std::lround(seconds * 1000.0));
            return true;
        }
        if (name == "--warning" || name == "-w") {
            if (!Value(name, inlineValue, value)) return false;
            if (!ParseSeconds(value, options.warningSeconds)) {
                return Error("-w must be a number of seconds from 0 to 86400");
            }
            return true;
        }
        if (name == "--critical" || name == "-c") {
            if (!Value(name, inlineValue, value)) return false;
            if (!ParseSeconds(value, options.criticalSeconds)) {
                return Error("-c must be a number of seconds from 0 to 86400");
            }
            return true;
        }
        if (name == "--interval" || name == "-i") {
            if (!Value(name, inlineValue, value)) return false;
            if (!ParseUnsigned(value, 1, 86400, options.intervalSeconds)) {
                return Error("--interval must be a whole number of seconds from 1 to 86400");
            }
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
        if (name == "--password" || name == "--new-password" || name == "--account-password") {
            return Error(name + " is not accepted: a password on the command line can be read " +
                         "by other users; use " + name + "-file or " + name + "-env");
        }
        return Error("unknown option " + name);
    }

    template <typename Apply>
    bool Flag(const std::string& name, const std::optional<std::string>& inlineValue, Apply apply) {
        if (inlineValue) return Error(name + " takes no value");
        apply();
        return true;
    }

    bool Value(const std::string& name, const std::optional<std::string>& inlineValue,
               std::string& value) {
        if (inlineValue) {
            value = *inlineValue;
            return true;
        }
        if (index + 1 >= arguments.size()) return Error(name + " needs a value");
        value = arguments[++index];
        return true;
    }

    bool Secret(const std::string& name, const std::optional<std::string>& inlineValue,
                SecretOrigin::Kind kind, SecretOrigin& origin) {
        std::string value;
        if (!Value(name, inlineValue, value)) return false;
        if (value.empty()) return Error(name + " needs a non-empty value");
        if (origin.kind != SecretOrigin::Kind::kPrompt) {
            return Error(name + ": this password already has a source");
        }
        origin.kind = kind;
        origin.source = value;
        return true;
    }

    bool Error(const std::string& message) {
        result.error = message;
        return false;
    }

    ParsedCommandLine Refuse(const std::vector<std::string>& positional) {
        if (!positional.empty()) result.namedCommand = FindCommand(positional.front());
        // The command may follow the refused option; look for it so probe can answer in form.
        for (std::size_t i = index + 1; !result.namedCommand && i < arguments.size(); ++i) {
            result.namedCommand = FindCommand(arguments[i]);
        }
        result.action = ParsedCommandLine::Action::kUsageError;
        return result;
    }

    ParsedCommandLine Finish(const std::vector<std::string>& positional) {
        AdminOptions& options = result.options;
        result.action = ParsedCommandLine::Action::kUsageError;
        if (positional.empty()) {
            result.error = "no command given";
            return result;
        }
        options.command = FindCommand(positional.front());
        result.namedCommand = options.command;
        if (!options.command) {
            result.error = "unknown command " + positional.front();
            return result;
        }
        std::size_t wanted = options.command->ArgumentName().empty() ? 0 : 1;
        if (positional.size() - 1 != wanted) {
            result.error = std::string(options.command->name) +
                           (wanted == 0 ? " takes no argument"
                                        : " needs exactly one argument, " +
                                              std::string(options.command->ArgumentName()));
            return result;
        }
        if (wanted == 1) {
            options.argument = positional[1];
            if (options.argument.empty()) {
                result.error = std::string(options.command->ArgumentName()) + " is empty";
                return result;
            }
        }
        if (serverOption) {
            options.server = *serverOption;
        } else if (std::optional<std::string> fromEnvironment = environment("PELORIN_SERVER");
                   fromEnvironment && !fromEnvironment->empty()) {
            options.server = *fromEnvironment;
        } else {
            result.error = "no server: give --server HOST or set PELORIN_SERVER";
            return result;
        }
        result.action = ParsedCommandLine::Action::kRun;
        return result;
    }

    const std::vector<std::string>& arguments;
    const EnvironmentLookup& environment;
    std::size_t index = 0;
    std::optional<std::string> serverOption;
    ParsedCommandLine result;
};

}  // namespace

ParsedCommandLine ParseCommandLine(const std::vector<std::string>& arguments,
                                   const EnvironmentLookup& environment) {
    return Parser(arguments, environment).Parse();
}

}  // namespace pelorin::admin
