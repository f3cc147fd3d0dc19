#include "admin_program.h"

#include <optional>

#include "admin_options.h"
#include "core/cp950.h"
#include "dialogue_runner.h"
#include "interrupt_watch.h"
#include "line_printer.h"
#include "probe_verdict.h"
#include "protocol/admin_vocabulary.h"
#include "secret_source.h"
#include "system_io.h"
#include "usage_text.h"
#include "version/version.h"

namespace pelorin::admin {

namespace {

constexpr std::string_view kProgramName = "pelorin-admin";

void WriteOut(std::string_view text) {
    Write(Stream::kOut, text);
}
void WriteErr(std::string_view text) {
    Write(Stream::kErr, text);
}

int UsageError(const std::string& message) {
    WriteErr(std::string(kProgramName) + ": " + message + "\nTry '" + std::string(kProgramName) +
             " --help' for more information.\n");
    return kExitUsage;
}

bool IsPlugin(const CommandInfo* command) {
    return command && command->name == "probe";
}

ColourDepth ChooseColour(const AdminOptions& options) {
    if (options.json || !IsTerminal(Stream::kOut)) return ColourDepth::kNone;
    std::optional<std::string> noColour = EnvironmentVariable("NO_COLOR");
    if (noColour && !noColour->empty()) return ColourDepth::kNone;
    if (!EnableAnsiColour(Stream::kOut)) return ColourDepth::kNone;
    return TerminalHasTrueColour() ? ColourDepth::kTrue : ColourDepth::k256;
}

SecretChannels TerminalChannels(const InterruptWatch& interrupts) {
    SecretChannels channels;
    channels.readFile = ReadWholeFile;
    channels.environment = EnvironmentVariable;
    channels.promptHidden = [&interrupts](const std::string& prompt) {
        return PromptHidden(prompt, [&interrupts] { return interrupts.Requested(); });
    };
    channels.tell = [](const std::string& text) { WriteErr(text + "\n"); };
    return channels;
}

// A value that the session could not put on the wire is the caller's mistake, refused before
// any connection is made.
std::optional<std::string> CheckWireValue(const std::string& value, const std::string& label) {
    if (value.find('\0') != std::string::npos) return "the " + label + " contains a NUL byte";
    if (!Utf8ToCp950(value)) {
        return "the " + label +
               " is not valid UTF-8 or has characters outside code page 950 (Big5)";
    }
    return std::nullopt;
}

class Program {
public:
    explicit Program(const AdminOptions& options) : options(options) {}

    int Run() {
        const CommandInfo& command = *options.command;
        request.host = options.server;
        request.port = options.port;
        request.timeoutMs = options.timeoutMs;
        request.keyword = std::string(command.keyword);
        if (command.isMonitor) {
            return command.name == "probe" ? Probe() : Watch();
        }
        if (std::optional<int> refused = GatherValues(command)) return *refused;
        return Administer();
    }

private:
    // Passwords and arguments into the request; an exit code when they cannot be had.
    std::optional<int> GatherValues(const CommandInfo& command) {
        SecretChannels channels = TerminalChannels(interrupts);
        auto obtain = [&](const SecretOrigin& origin, const std::string& label,
                          bool confirm) -> std::optional<std::string> {
            SecretResult secret = ObtainSecret({origin, label, confirm}, channels);
            if (!secret.value) {
                failure = interrupts.Requested() ? kExitInterrupted : UsageError(secret.error);
                return std::nullopt;
            }
            if (auto problem = CheckWireValue(*secret.value, label)) {
                failure = UsageError(*problem);
                return std::nullopt;
            }
            return secret.value;
        };
        const KeywordInfo& vocabulary = command.Vocabulary();
        // The plain argument is checked before any password is asked for.
        std::string arguments[2];
        for (std::size_t i = 0; i < vocabulary.argumentCount; ++i) {
            const ArgumentRole role = vocabulary.arguments[i].role;
            if (role != ArgumentRole::kAccount && role != ArgumentRole::kRecipient) continue;
            arguments[i] = role == ArgumentRole::kRecipient
                               ? CompleteRecipient(options.argument, options.server)
                               : options.argument;
            const std::string label = role == ArgumentRole::kRecipient ? "recipient" : "account";
            if (auto problem = CheckWireValue(arguments[i], label)) return UsageError(*problem);
        }
        std::optional<std::string> admin = obtain(options.adminPassword, "admin password", false);
        if (!admin) return failure;
        request.password = *admin;
        for (std::size_t i = 0; i < vocabulary.argumentCount; ++i) {
            std::optional<std::string> secret;
            switch (vocabulary.arguments[i].role) {
                case ArgumentRole::kNewAdminPassword:
                    secret = obtain(options.newAdminPassword, "new admin password", true);
                    break;
                case ArgumentRole::kAccountPassword:
                    secret = obtain(options.accountPassword, "account password", true);
                    break;
                case ArgumentRole::kAccount:
                case ArgumentRole::kRecipient:
                    continue;
            }
            if (!secret) return failure;
            arguments[i] = *secret;
        }
        request.firstArg = arguments[0];
        request.secondArg = arguments[1];
        return std::nullopt;
    }

    int Administer() {
        LinePrinter printer(Style(), WriteOut);
        DialogueResult result = RunDialogue(request, &printer, interrupts);
        if (result.interrupted) return kExitInterrupted;
        if (!result.reached) return kExitUnreachable;
        return result.completed ? kExitCompleted : kExitRefused;
    }

    int Probe() {
        DialogueResult result = RunDialogue(request, nullptr, interrupts);
        ProbeVerdict verdict = Judge(result);
        if (options.json) {
            PrintStyle style;
            style.json = true;
            LinePrinter(style, WriteOut).PrintProbe(verdict, result.seconds);
        } else {
            WriteOut(verdict.StatusLine() + "\n");
        }
        return static_cast<int>(verdict.state);
    }

    int Watch() {
        LinePrinter printer(Style(), WriteOut);
        const std::uint32_t pauseMs = options.intervalSeconds * 1000u;
        for (;;) {
            DialogueResult result = RunDialogue(request, nullptr, interrupts);
            if (result.interrupted) break;
            ProbeVerdict verdict = Judge(result);
            if (!result.reached) {
                // The bell keeps out of the JSON stream.
                Write(options.json ? Stream::kErr : Stream::kOut, "\a");
            }
            printer.PrintProbe(verdict, result.seconds);
            if (!interrupts.Sleep(pauseMs)) break;
        }
        return kExitCompleted;
    }

    ProbeVerdict Judge(const DialogueResult& result) const {
        ProbeOutcome outcome;
        outcome.seconds = result.seconds;
        using Result = ProbeOutcome::Result;
        if (result.interrupted) {
            outcome.result = Result::kInterrupted;
        } else if (!result.reached) {
            outcome.result = Result::kUnreachable;
            outcome.detail =
                result.firstError + " (" + request.host + ":" + std::to_string(request.port) + ")";
        } else if (result.completed) {
            outcome.result = Result::kCompleted;
        } else if (!result.firstError.empty()) {
            outcome.result = Result::kFailed;
            outcome.detail = result.firstError;
        } else {
            outcome.result = Result::kWarned;
            outcome.detail =
                result.firstWarning.empty() ? "no complete answer" : result.firstWarning;
        }
        return JudgeProbe(outcome, {options.warningSeconds, options.criticalSeconds});
    }

    PrintStyle Style() const {
        PrintStyle style;
        style.json = options.json;
        style.quiet = options.quiet;
        style.colour = ChooseColour(options);
        return style;
    }

    const AdminOptions& options;
    InterruptWatch interrupts;
    DialogueRequest request;
    int failure = kExitUsage;
};

}  // namespace

int RunAdminProgram(const std::vector<std::string>& arguments) {
    ParsedCommandLine parsed = ParseCommandLine(arguments, EnvironmentVariable);
    switch (parsed.action) {
        case ParsedCommandLine::Action::kHelp:
            WriteOut(UsageText());
            return 0;
        case ParsedCommandLine::Action::kVersion:
            WriteOut(std::string(kProgramName) + " " + PELORIN_VERSION_TEXT + "\n");
            return 0;
        case ParsedCommandLine::Action::kUsageError:
            if (IsPlugin(parsed.namedCommand)) {
                WriteOut(UnknownVerdict(parsed.error).StatusLine() + "\n");
                return static_cast<int>(ProbeState::kUnknown);
            }
            return UsageError(parsed.error);
        case ParsedCommandLine::Action::kRun:
            break;
    }
    return Program(parsed.options).Run();
}

}  // namespace pelorin::admin
