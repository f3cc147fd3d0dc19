/*
 * Runs one pelorin-admin command line from parsing to exit code. RunAdminProgram parses, picks the
 * message language, and then prints help, the version or a usage error, or hands the options to
 * Program. Program::Run fills one DialogueRequest and picks the path: probe and watch judge
 * dialogue results as monitoring verdicts, bulk commands go to RunBulk, and the rest gather their
 * arguments and passwords before running one dialogue shown through a LinePrinter. Every refusal,
 * from the parser or found later, goes through UsageError so it is told in the form the caller
 * asked for.
 */
#include "admin_program.h"

#include <cstdio>
#include <optional>

#include "account_listing.h"
#include "admin_options.h"
#include "bulk_run.h"
#include "core/cp950.h"
#include "dialogue_runner.h"
#include "failure_reason.h"
#include "interrupt_watch.h"
#include "json_text.h"
#include "protocol/peer_address.h"
#include "line_printer.h"
#include "probe_verdict.h"
#include "protocol/admin_vocabulary.h"
#include "protocol/session_limits.h"
#include "secret_source.h"
#include "system_io.h"
#include "version/version.h"
#include "watch_runner.h"

namespace pelorin::admin {

namespace {

constexpr std::string_view kProgramName = "pelorin-admin";
// Monitoring systems expect a plugin to end within its own limit; 10 s as theirs.
constexpr std::uint32_t kMonitorLimitMs = 10000;

void WriteOut(std::string_view text) {
    Write(Stream::kOut, text);
}
void WriteErr(std::string_view text) {
    Write(Stream::kErr, text);
}

bool IsPlugin(const CommandInfo* command) {
    return command && command->name == "probe";
}

// Every command line that cannot be used, whether refused by the parser or found out later (a
// password that cannot be had, a value the wire cannot carry), ends here and is told in the
// form asked for: probe's UNKNOWN verdict, as monitoring engines read it; with --json one
// result object on standard output, for callers that read only JSON; otherwise the reason and
// the hint to --help on standard error.
int UsageError(const std::string& message, bool json, const CommandInfo* command,
               const Messages& texts) {
    // The exit code is the verdict's state cast to int, as Probe returns it. The JSON form passes
    // 0 seconds and reply code 0 because no dialogue ran.
    if (IsPlugin(command)) {
        ProbeVerdict verdict = UnknownVerdict(message);
        if (json) {
            PrintStyle style;
            style.json = true;
            LinePrinter(style, WriteOut, WriteErr).PrintProbe(verdict, 0, 0);
        } else {
            WriteOut(verdict.StatusLine() + "\n");
        }
        return static_cast<int>(verdict.state);
    }
    if (json) {
        PrintStyle style;
        style.json = true;
        ResultFields fields;
        // A reader of the JSON tells a usage failure by the usage field; exit repeats the process
        // exit code.
        fields.json = "\"usage\":true,\"exit\":" + std::to_string(kExitUsage);
        LinePrinter(style, WriteOut, WriteErr).PrintResult(message, fields);
        return kExitUsage;
    }
    WriteErr(std::string(kProgramName) + ": " + message + "\n" + texts(Text::kTryHelp) + "\n");
    return kExitUsage;
}

// Each stream is coloured only when it is itself a terminal: errors may go to one while the
// conversation goes to a file.
ColourDepth ChooseColour(const AdminOptions& options, Stream stream) {
    // EnableAnsiColour is called only for a terminal stream that neither --json nor a non-empty
    // NO_COLOR excludes; an empty NO_COLOR leaves colour on.
    if (options.json || !IsTerminal(stream)) return ColourDepth::kNone;
    std::optional<std::string> noColour = EnvironmentVariable("NO_COLOR");
    if (noColour && !noColour->empty()) return ColourDepth::kNone;
    if (!EnableAnsiColour(stream)) return ColourDepth::kNone;
    return TerminalHasTrueColour() ? ColourDepth::kTrue : ColourDepth::k256;
}

SecretChannels TerminalChannels(const InterruptWatch& interrupts) {
    SecretChannels channels;
    channels.readFile = ReadSecretFile;
    channels.environment = EnvironmentVariable;
    // The hidden prompt polls interrupts, so an interrupt ends it. The lambdas hold interrupts by
    // reference, so the channels must not outlive that InterruptWatch.
    channels.promptHidden = [&interrupts](const std::string& prompt) {
        return PromptHidden(prompt, [&interrupts] { return interrupts.Requested(); });
    };
    channels.tell = [](const std::string& text) { WriteErr(text + "\n"); };
    return channels;
}

// A value that the session could not put on the wire is the caller's mistake, refused before
// any connection is made.
std::optional<std::string> CheckWireValue(const std::string& value, const std::string& label,
                                          const Messages& texts) {
    // A NUL is checked first and reported as such; otherwise the value must convert from UTF-8 to
    // CP950, or it is refused.
    if (value.find('\0') != std::string::npos) return texts(Text::kValueHasNul, {label});
    if (!Utf8ToCp950(value)) return texts(Text::kValueNotCp950, {label});
    return std::nullopt;
}

class Program {
public:
    Program(const AdminOptions& options, const Messages& texts) : options(options), texts(texts) {}

    int Run() {
        const CommandInfo& command = *options.command;
        request.host = options.server;
        request.port = options.port;
        request.families = options.families;
        // -t wins when given; otherwise monitor commands get kMonitorLimitMs (10 s) and the others
        // 0.
        request.runLimitMs = options.runLimitMs.value_or(command.isMonitor ? kMonitorLimitMs : 0);
        request.keyword = std::string(command.keyword);
        // Accounts are kept only when list prints them itself: for --json, or for --format names
        // or csv.
        request.keepAccounts =
            command.name == "list" && (options.json || options.listFormat != ListFormat::kPane);
        // Monitor commands return before GatherValues, so no password is read or prompted for
        // here.
        if (command.isMonitor) {
            return command.name == "probe" ? Probe() : Watch();
        }
        if (std::optional<int> refused = GatherValues(command)) return *refused;
        if (command.isBulk) return Bulk();
        return Administer();
    }

private:
    int Refuse(const std::string& message) const {
        return UsageError(message, options.json, options.command, texts);
    }

    // Passwords and arguments into the request; an exit code when they cannot be had.
    std::optional<int> GatherValues(const CommandInfo& command) {
        SecretChannels channels = TerminalChannels(interrupts);
        // obtain stores the exit code in failure and returns nullopt when a value cannot be had.
        // An interrupt during the prompt exits as interrupted rather than as a usage error.
        auto obtain = [&](const SecretOrigin& origin, Text labelId,
                          bool confirm) -> std::optional<std::string> {
            std::string label = texts(labelId);
            SecretResult secret = ObtainSecret({origin, label, confirm}, channels, texts);
            if (!secret.value) {
                failure = interrupts.Requested() ? kExitInterrupted : Refuse(secret.error);
                return std::nullopt;
            }
            if (auto problem = CheckWireValue(*secret.value, label, texts)) {
                failure = Refuse(*problem);
                return std::nullopt;
            }
            return secret.value;
        };
        if (command.isBulk) {
            // The rows bring the accounts and their passwords: only the admin password here.
            std::optional<std::string> admin =
                obtain(options.adminPassword, Text::kLabelAdminPassword, false);
            if (!admin) return failure;
            request.password = *admin;
            return std::nullopt;
        }
        const KeywordInfo& vocabulary = command.Vocabulary();
        // The plain argument is checked before any password is asked for.
        std::string arguments[2];
        // Only the account and recipient slots are filled in this pass, so a bad account name is
        // refused before anyone is asked for a password.
        for (std::size_t i = 0; i < vocabulary.argumentCount; ++i) {
            const ArgumentRole role = vocabulary.arguments[i].role;
            if (role != ArgumentRole::kAccount && role != ArgumentRole::kRecipient) continue;
            arguments[i] = role == ArgumentRole::kRecipient
                               ? CompleteRecipient(options.argument, options.server)
                               : options.argument;
            const std::string label = texts(role == ArgumentRole::kRecipient
                                                ? Text::kLabelRecipient
                                                : Text::kLabelAccount);
            if (auto problem = CheckWireValue(arguments[i], label, texts)) return Refuse(*problem);
        }
        std::optional<std::string> admin =
            obtain(options.adminPassword, Text::kLabelAdminPassword, false);
        if (!admin) return failure;
        request.password = *admin;
        // In the second pass the new passwords are asked for with confirmation (true), in the
        // vocabulary's order; continue skips the account and recipient slots, which are already
        // filled.
        for (std::size_t i = 0; i < vocabulary.argumentCount; ++i) {
            std::optional<std::string> secret;
            switch (vocabulary.arguments[i].role) {
                case ArgumentRole::kNewAdminPassword:
                    secret = obtain(options.newAdminPassword, Text::kLabelNewAdminPassword, true);
                    break;
                case ArgumentRole::kAccountPassword:
                    secret = obtain(options.accountPassword, Text::kLabelAccountPassword, true);
                    break;
                case ArgumentRole::kAccount:
                case ArgumentRole::kRecipient:
                    continue;
            }
            if (!secret) return failure;
            arguments[i] = *secret;
        }
        // Slots that the vocabulary does not use stay empty strings.
        request.firstArg = arguments[0];
        request.secondArg = arguments[1];
        return std::nullopt;
    }

    int Administer() {
        LinePrinter printer(Style(), WriteOut, WriteErr);
        DialogueResult result = RunDialogue(request, &printer, interrupts);
        // An interrupt ends the command at once with kExitInterrupted and prints no error line and
        // no result.
        if (result.interrupted) return kExitInterrupted;
        std::string reason =
            result.completed ? texts(Text::kRunCompleted) : Reason(result, request);
        if (!result.completed) printer.PrintLine(LineKind::Error, Entry::kError, reason);
        // A reached run that did not complete gives kExitRefused; a run that never reached the
        // server, as after a failed connect, gives kExitUnreachable.
        int exitCode = result.completed  ? kExitCompleted
                       : result.reached ? kExitRefused
                                        : kExitUnreachable;
        printer.PrintResult(reason, ResultOf(result, exitCode));
        // The plain listing follows the result and comes only on completion; with kPane,
        // WriteAccountList writes nothing.
        if (result.completed) WriteAccountList(result.accounts, options.listFormat, WriteOut);
        return exitCode;
    }

    int Bulk() {
        auto refuse = [this](const std::string& message) { return Refuse(message); };
        return RunBulk({options, texts, interrupts, request, WriteOut, WriteErr, refuse});
    }

    int Probe() {
        // With no printer, a probe shows only its verdict, one status line or one JSON object, and
        // exits with the verdict's state.
        DialogueResult result = RunDialogue(request, nullptr, interrupts);
        ProbeVerdict verdict = Judge(result, request);
        if (options.json) {
            PrintStyle style;
            style.json = true;
            LinePrinter(style, WriteOut, WriteErr)
                .PrintProbe(verdict, result.seconds, result.lastReplyCode);
        } else {
            WriteOut(verdict.StatusLine() + "\n");
        }
        return static_cast<int>(verdict.state);
    }

    int Watch() {
        WatchSetup setup;
        if (options.serversFile.empty()) {
            setup.targets = TargetsOfHosts(options.servers, options.port, options.intervalSeconds);
        } else {
            std::optional<std::uint32_t> interval;
            // The interval is passed only when -i was given, so otherwise the list's own intervals
            // stand.
            if (options.intervalGiven) interval = options.intervalSeconds;
            TargetList list =
                ReadServerListTargets(options.serversFile, interval, options.families, texts);
            // Wrong usage, told as a refused command line is.
            if (!list.error.empty()) return Refuse(list.error);
            setup.targets = std::move(list.targets);
        }
        setup.metricsFile = options.metricsFile;
        // A bell in a pipe or a file is a stray byte for whatever reads it.
        setup.bell = !options.json && IsTerminal(Stream::kOut);
        setup.json = options.json;
        setup.probe = [this](const WatchTarget& target, ActiveSessions& sessions) {
            // Each probe works on its own copy of the request with the target's host and port.
            // Passing sessions lets one interrupt cancel every dialogue running at that moment.
            DialogueRequest run = request;
            run.host = target.host;
            run.port = target.port;
            ProbeRun probe;
            probe.result = RunDialogue(run, nullptr, interrupts, &sessions);
            probe.verdict = Judge(probe.result, run);
            return probe;
        };
        setup.writeOut = WriteOut;
        setup.writeErr = WriteErr;
        LinePrinter printer(Style(), WriteOut, WriteErr);
        // Each target needs kDescriptorsPerProbe descriptors, plus kReservedDescriptors for the
        // program. A limit returned by RaiseDescriptorLimit is reported as a warning, and watch
        // still runs.
        const std::uint64_t wanted =
            setup.targets.size() * kDescriptorsPerProbe + kReservedDescriptors;
        if (const auto limit = RaiseDescriptorLimit(wanted)) {
            printer.PrintLine(
                LineKind::Warning, Entry::kWarning,
                texts(Text::kWatchDescriptorLimit, {std::to_string(*limit), std::to_string(wanted),
                                                    std::to_string(setup.targets.size())}));
        }
        return RunWatch(setup, printer, interrupts, texts);
    }

    ProbeVerdict Judge(const DialogueResult& result, const DialogueRequest& run) const {
        ProbeOutcome outcome;
        outcome.seconds = result.seconds;
        outcome.connectSeconds = result.connectSeconds;
        outcome.greetingSeconds = result.greetingSeconds;
        outcome.reached = result.reached;
        outcome.limitState = options.limitState;
        using Result = ProbeOutcome::Result;
        // detail is set only for runs that did not complete.
        if (!result.completed) outcome.detail = Reason(result, run);
        // The order decides when several facts hold: an interrupt outranks a timeout, a timeout
        // outranks an unreachable server, and a reached run that did not complete is kFailed when
        // an error was told, else kWarned.
        if (result.interrupted) {
            outcome.result = Result::kInterrupted;
        } else if (result.timedOut) {
            outcome.result = Result::kTimedOut;
        } else if (!result.reached) {
            outcome.result = Result::kUnreachable;
        } else if (result.completed) {
            outcome.result = Result::kCompleted;
        } else if (result.errorTold) {
            outcome.result = Result::kFailed;
        } else {
            outcome.result = Result::kWarned;
        }
        return JudgeProbe(outcome, options.thresholds, texts);
    }

    // The closing JSON object of a command: its exit code, the last reply code and, for
    // list, the accounts that the reply to the command named, one a continuation line.
    ResultFields ResultOf(const DialogueResult& result, int exitCode) const {
        ResultFields fields;
        fields.json = "\"command\":" + JsonString(options.command->name) +
                      ",\"exit\":" + std::to_string(exitCode);
        // A reply code of 0 is left out of the object.
        if (result.lastReplyCode != 0) {
            fields.json += ",\"code\":" + std::to_string(result.lastReplyCode);
        }
        if (options.command->name == "list" && result.completed) {
            // Written in pieces of about this size: a listing may be tens of MB once shown.
            constexpr std::size_t kPieceBytes = 64 * 1024;
            // The lambda holds result.accounts by reference, so the fields must be printed while
            // that result lives, as Administer does.
            fields.streamedField = [&accounts = result.accounts](const auto& write) {
                std::string piece = "\"accounts\":[";
                for (std::size_t i = 0; i < accounts.size(); ++i) {
                    if (i != 0) piece += ',';
                    piece += JsonString(DisplayForm(accounts[i], CrShown::kEscaped));
                    // A piece is flushed at 64 KiB. The last piece always closes the array, so no
                    // accounts gives "accounts":[].
                    if (piece.size() >= kPieceBytes) {
                        write(piece);
                        piece.clear();
                    }
                }
                write(piece + "]");
            };
        }
        return fields;
    }

    // Why a run did not complete, in plain words.
    std::string Reason(const DialogueResult& result, const DialogueRequest& run) const {
        RunFacts facts;
        facts.reached = result.reached;
        facts.failure = result.failure;
        facts.timedOut = result.timedOut;
        // Without -t the reason names the monitoring default, 10 seconds (10000 / 1000).
        facts.limitSeconds = options.runLimitText.empty() ? std::to_string(kMonitorLimitMs / 1000)
                                                          : options.runLimitText;
        facts.connectDeadlineSeconds = FormatSeconds(kConnectTimeoutMs / 1000.0);
        facts.sessionLimit = LimitReason(result);
        facts.lastReply = result.lastReply;
        facts.lineDeadlineSeconds = FormatSeconds(run.timeoutMs / 1000.0);
        facts.host = run.host;
        facts.port = run.port;
        return FailureReason(facts, texts);
    }

    // A bound of the session's own, named in the user's language from the bound itself.
    std::string LimitReason(const DialogueResult& result) const {
        using Bound = AdminSession::Bound;
        const SessionLimits limits;
        switch (result.limitBound) {
            case Bound::kLineBytes:
                return texts(Text::kLimitLineBytes, {std::to_string(limits.maxLineBytes)});
            case Bound::kReplyBytes:
                return texts(Text::kLimitReplyBytes, {std::to_string(limits.maxReplyBytes)});
            case Bound::kReplyLines:
                return texts(Text::kLimitReplyLines, {std::to_string(limits.maxReplyLines)});
            case Bound::kDialogueBytes:
                return texts(Text::kLimitDialogueBytes, {std::to_string(limits.maxDialogueBytes)});
            case Bound::kDialogueTime: {
                char seconds[32];
                // %g drops trailing zeros, so a limit of 1500 ms would read 1.5.
                std::snprintf(seconds, sizeof seconds, "%g", limits.dialogueTimeoutMs / 1000.0);
                return texts(Text::kLimitDialogueTime, {seconds});
            }
            case Bound::kNone:
                break;
        }
        // kNone and any other value that reaches here return the session's own limitReport
        // unchanged.
        return result.limitReport;
    }

    PrintStyle Style() const {
        PrintStyle style;
        style.json = options.json;
        // The accounts alone on standard output: of the pane's lines only the errors and
        // warnings are left, and they go to standard error.
        style.quiet = options.quiet || options.listFormat != ListFormat::kPane;
        style.colour = ChooseColour(options, Stream::kOut);
        style.diagnosticColour = ChooseColour(options, Stream::kErr);
        return style;
    }

    const AdminOptions& options;
    const Messages& texts;
    InterruptWatch interrupts;
    DialogueRequest request;
    // The exit code that obtain leaves when a value cannot be had; kExitUsage until it is set.
    int failure = kExitUsage;
};

}  // namespace

int RunAdminProgram(const std::vector<std::string>& arguments) {
    ParsedCommandLine parsed = ParseCommandLine(arguments, EnvironmentVariable);
    // The language of --lang, also when the line was refused after it was given; otherwise the
    // user's language.
    Messages texts(parsed.options.language.value_or(UserLanguage()));
    switch (parsed.action) {
        case ParsedCommandLine::Action::kHelp:
            // Help and version exit 0 without checking the rest of the line; kDoneReport is filled
            // into the usage text.
            WriteOut(texts(Text::kUsage, {kDoneReport}));
            return 0;
        case ParsedCommandLine::Action::kVersion:
            WriteOut(std::string(kProgramName) + " " + PELORIN_VERSION_TEXT + "\n");
            return 0;
        case ParsedCommandLine::Action::kUsageError:
            return UsageError(texts(parsed.error), parsed.options.json, parsed.namedCommand, texts);
        case ParsedCommandLine::Action::kRun:
            break;
    }
    return Program(parsed.options, texts).Run();
}

}  // namespace pelorin::admin
