// The portable core of pelorin-admin where a fault would not show in a single run of the
// program: the time and text of JSON lines, the threshold edges, the palette.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <optional>

#include "account_listing.h"
#include "admin_options.h"
#include "json_text.h"
#include "line_printer.h"
#include "failure_reason.h"
#include "messages.h"
#include "probe_metrics.h"
#include "cli/prometheus_text.h"
#include "probe_verdict.h"
#include "secret_source.h"
#include "core/utf8.h"
#include "protocol/line_grammar.h"

namespace pelorin::admin {
namespace {

// Shared English table. It judges probes and also turns parse errors into readable text inside
// failure messages.
const Messages kEnglish(Language::kEnglish);

using std::chrono::milliseconds;
using std::chrono::system_clock;
using testing::ParsePrometheusText;
using testing::PrometheusSamples;

// Times are always UTC with exactly three millisecond digits and a Z. 951782400000 is a leap day
// of a century year. −1 ms must land on the previous day's 23:59:59.999, so negative values round
// down, not toward zero.
TEST(JsonText, UtcTimesAcrossCalendarEdges) {
    struct Case {
        long long millis;
        const char* text;
    };
    for (const Case& c :
         {Case{0, "1970-01-01T00:00:00.000Z"}, Case{951782400000, "2000-02-29T00:00:00.000Z"},
          Case{951868799999, "2000-02-29T23:59:59.999Z"},
          Case{1709251199123, "2024-02-29T23:59:59.123Z"},
          Case{4102444800000, "2100-01-01T00:00:00.000Z"}, Case{-1, "1969-12-31T23:59:59.999Z"}}) {
        EXPECT_EQ(IsoUtcTime(system_clock::time_point(milliseconds(c.millis))), c.text) << c.millis;
    }
}

TEST(JsonText, EscapesControlsAndRepairsBrokenUtf8) {
    EXPECT_EQ(JsonString("a\"b\\c"), R"("a\"b\\c")");
    EXPECT_EQ(JsonString(std::string("\x01\t\x7f", 3)), R"("\u0001\u0009\u007f")");
    EXPECT_EQ(JsonString("完成！"), "\"完成！\"");
    // A lone lead byte, a stray continuation byte, an overlong form and a surrogate.
    EXPECT_EQ(JsonString("a\xE5"
                         "b\x80"
                         "c\xC0\xAF"
                         "d\xED\xA0\x80"),
              "\"a\xEF\xBF\xBD"
              "b\xEF\xBF\xBD"
              "c\xEF\xBF\xBD\xEF\xBF\xBD"
              "d\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD\"");
}

TEST(ProbeVerdictTest, AThresholdIsExceededOnlyAboveIt) {
    // The first range is the warning threshold and the second the critical one.
    ProbeThresholds thresholds{*ParseThresholdRange("0.5"), *ParseThresholdRange("2")};
    struct Case {
        double seconds;
        ProbeState state;
    };
    // A time equal to a threshold stays in the lower state. Only a strictly greater time, such as
    // 0.5001, moves it up.
    for (const Case& c : {Case{0.0, ProbeState::kOk}, Case{0.5, ProbeState::kOk},
                          Case{0.5001, ProbeState::kWarning}, Case{2.0, ProbeState::kWarning},
                          Case{2.0001, ProbeState::kCritical}}) {
        ProbeOutcome outcome;
        outcome.result = ProbeOutcome::Result::kCompleted;
        outcome.seconds = c.seconds;
        EXPECT_EQ(JudgeProbe(outcome, thresholds, kEnglish).state, c.state) << c.seconds;
    }
}

TEST(ProbeVerdictTest, FailuresAndInterruptsHaveTheirStates) {
    ProbeOutcome outcome;
    outcome.seconds = 0.25;
    outcome.connectSeconds = 0.0004;
    outcome.greetingSeconds = 0.0125;
    outcome.detail = "無效的回應！";
    outcome.result = ProbeOutcome::Result::kWarned;
    // With no thresholds given, the time perf value carries warning 1 and critical 5. Connect and
    // greeting carry none. The summary shows three decimals and the perf data six, and kWarned
    // gives WARNING whatever the time.
    EXPECT_EQ(JudgeProbe(outcome, {}, kEnglish).StatusLine(),
              "SMTP WARNING - 無效的回應！, 0.250 s | time=0.250000s;1;5;0 "
              "connect=0.000400s;;;0 greeting=0.012500s;;;0");
    outcome.result = ProbeOutcome::Result::kCompleted;
    // The Traditional Chinese table changes the summary wording, and its seconds unit, for the
    // same outcome.
    EXPECT_EQ(JudgeProbe(outcome, {}, Messages(Language::kTraditionalChinese)).summary,
              "SMTP OK - 220 問候訊息，0.250 秒");
    outcome.result = ProbeOutcome::Result::kInterrupted;
    // An interrupted run gives UNKNOWN with no time and no perf data.
    EXPECT_EQ(JudgeProbe(outcome, {}, kEnglish).StatusLine(), "SMTP UNKNOWN - interrupted");
    EXPECT_EQ(JudgeProbe(outcome, {}, kEnglish).state, ProbeState::kUnknown);
}

// Engines split a status line at its first "|": server text never brings one, and a long
// refusal is cut where the state and the time stay readable.
TEST(ProbeVerdictTest, ServerTextCannotForgePerformanceDataOrSwellTheLine) {
    ProbeOutcome outcome;
    outcome.seconds = 0.25;
    outcome.result = ProbeOutcome::Result::kFailed;
    // The server's text holds a fake perf section. It must show with a broken bar so that only the
    // program's own separator remains.
    outcome.detail = "421 busy | time=0.000001s;1;5;0";
    const std::string line = JudgeProbe(outcome, {}, kEnglish).StatusLine();
    EXPECT_EQ(line.substr(0, line.find(" | ")),
              "SMTP CRITICAL - 421 busy ¦ time=0.000001s;1;5;0, 0.250 s");
    // The first '|' in the line is the one inside " | ", so an engine's split sees only genuine
    // perf data.
    EXPECT_EQ(line.find('|'), line.find(" | ") + 1);
    EXPECT_EQ(line.substr(line.find('|') + 2, 5), "time=");

    struct Case {
        std::string detail;
        std::string shown;
    };
    // StatusDetail keeps 200 characters, not bytes. 200 'x' fit untouched, and a 201st adds an
    // ellipsis. 201 Chinese characters are cut at 200 as well. 4000 pipes become 200 broken bars
    // plus the ellipsis.
    const std::string fits(200, 'x');
    const std::string chinese200 = [] {
        std::string text;
        for (int i = 0; i < 200; ++i) text += "中";
        return text;
    }();
    for (const Case& c : {Case{fits, fits}, Case{fits + "y", fits + "…"},
                          Case{chinese200 + "中", chinese200 + "…"},
                          Case{std::string(4000, '|'), [] {
                                   std::string text;
                                   for (int i = 0; i < 200; ++i) text += "¦";
                                   return text + "…";
                               }()}}) {
        EXPECT_EQ(StatusDetail(c.detail), c.shown) << c.detail.size();
    }
    // Texts of the program's own, such as a refused command line, are held to it too.
    EXPECT_EQ(UnknownVerdict("unknown option --a|b").StatusLine(),
              "SMTP UNKNOWN - unknown option --a¦b");
}

TEST(ProbeMetricsTest, LabelValuesAreEscapedAndValidUtf8) {
    ProbeMetrics metrics;
    metrics.server = "a\"b\\c\nd\re\xff";
    metrics.port = 25;
    // Quote and backslash gain a backslash. Newline and CR become the text "\x0A" and "\x0D",
    // whose backslash is itself escaped in the label, and the 0xFF byte becomes a replacement
    // character.
    const std::string text = PrometheusText({metrics});
    EXPECT_NE(text.find("{server=\"a\\\"b\\\\c\\\\x0Ad\\\\x0De\xEF\xBF\xBD\",port=\"25\"}"),
              std::string::npos)
        << text;
    // No raw CR survives anywhere in the output, not only inside labels.
    EXPECT_EQ(text.find('\r'), std::string::npos);
    // ValidUtf8 returns valid text unchanged, so equality proves the whole output is already
    // valid.
    EXPECT_EQ(ValidUtf8(text), text);
}

// Several servers: each metric once, its samples together, every one a valid line.
TEST(ProbeMetricsTest, EachMetricHoldsEveryServersSampleAndCountsBothResults) {
    // The last Record decides each gauge: success, duration, reply code and timestamp. A success
    // resets consecutive failures to 0, while the second server's two failures leave 2.
    // probes_total counts both results. Port 25 for the first server comes from the default.
    ProbeMetrics first;
    first.server = "mail1.example";
    first.Record(false, 10.0, 0, 1700000000.25);
    first.Record(true, 0.012345, 221, 1700000005.5);
    ProbeMetrics second;
    second.server = "127.0.0.2";
    second.port = 2525;
    second.Record(false, 0.5, 0, 1700000001);
    second.Record(false, 0.5, 554, 1700000002);
    const std::string text = PrometheusText({first, second});
    const PrometheusSamples parsed = ParsePrometheusText(text);
    // ASSERT rather than EXPECT, so the value comparisons never run on a file that failed to
    // parse.
    ASSERT_EQ(parsed.error, "") << text;
    // The output is the plain text format with no OpenMetrics terminator line.
    EXPECT_EQ(text.find("# EOF"), std::string::npos);
    const std::string a = "{server=\"mail1.example\",port=\"25\"";
    const std::string b = "{server=\"127.0.0.2\",port=\"2525\"";
    // Timestamps are written with three decimals and durations with six, as the expected values
    // show.
    const std::map<std::string, std::string> expected = {
        {"pelorin_probe_success" + a + "}", "1"},
        {"pelorin_probe_success" + b + "}", "0"},
        {"pelorin_probe_duration_seconds" + a + "}", "0.012345"},
        {"pelorin_probe_duration_seconds" + b + "}", "0.500000"},
        {"pelorin_probe_last_reply_code" + a + "}", "221"},
        {"pelorin_probe_last_reply_code" + b + "}", "554"},
        {"pelorin_probe_consecutive_failures" + a + "}", "0"},
        {"pelorin_probe_consecutive_failures" + b + "}", "2"},
        {"pelorin_probe_last_run_timestamp_seconds" + a + "}", "1700000005.500"},
        {"pelorin_probe_last_run_timestamp_seconds" + b + "}", "1700000002.000"},
        {"pelorin_probes_total" + a + ",result=\"ok\"}", "1"},
        {"pelorin_probes_total" + a + ",result=\"fail\"}", "1"},
        {"pelorin_probes_total" + b + ",result=\"ok\"}", "0"},
        {"pelorin_probes_total" + b + ",result=\"fail\"}", "2"},
    };
    EXPECT_EQ(parsed.values, expected) << text;
    EXPECT_NE(text.find("# TYPE pelorin_probes_total counter\n"), std::string::npos);
    EXPECT_NE(text.find("# TYPE pelorin_probe_last_run_timestamp_seconds gauge\n"),
              std::string::npos);
}

// The checker the watch tests rely on refuses what the collector would refuse.
TEST(ProbeMetricsTest, TheTextCheckerRefusesBrokenFiles) {
    const std::string good =
        "# HELP m_seconds Help.\n# TYPE m_seconds gauge\nm_seconds{server=\"a\\\"b\"} 1.5\n";
    EXPECT_EQ(ParsePrometheusText(good).error, "");
    // Each variant breaks one rule, mostly by appending to the valid file, so only that rule can
    // be the cause of the error.
    for (const std::string& bad : {
             good.substr(0, good.size() - 1),                       // torn: no last line feed
             good + "# EOF\n",                                      // not a sample
             good + "m_seconds{server=\"a\\\"b\"} 2\n",             // the same series twice
             good + "other{server=\"a\"} 1\n",                      // no TYPE of its own
             good + "# TYPE m_seconds gauge\n",                     // a second TYPE
             std::string("# TYPE m gauge\nm{server=\"a} 1\n"),      // unclosed label value
             std::string("# TYPE m gauge\nm{server=\"a\"} one\n"),  // not a number
         }) {
        EXPECT_NE(ParsePrometheusText(bad).error, "") << bad;
    }
}

TEST(Palette, PaneColoursMapToTheirNearestTerminalColours) {
    struct Case {
        Colour colour;
        const char* trueColour;
        const char* palette;
    };
    // True colour writes the RGB as given. The 256-colour mode picks a palette index for each
    // colour.
    for (const Case& c : {Case{kReplyColour, "\x1b[38;2;0;0;255m", "\x1b[38;5;21m"},
                          Case{kErrorColour, "\x1b[38;2;255;0;0m", "\x1b[38;5;196m"},
                          Case{kAltReplyColour, "\x1b[38;2;0;128;128m", "\x1b[38;5;30m"},
                          Case{kWarningColour, "\x1b[38;2;255;128;0m", "\x1b[38;5;208m"},
                          Case{kPlainColour, "\x1b[38;2;128;128;128m", "\x1b[38;5;244m"}}) {
        EXPECT_EQ(AnsiForeground(c.colour, ColourDepth::kTrue), c.trueColour);
        EXPECT_EQ(AnsiForeground(c.colour, ColourDepth::k256), c.palette);
    }
    // With no colour depth, no escape is written at all, not even a reset.
    EXPECT_EQ(AnsiForeground(kReplyColour, ColourDepth::kNone), "");
}

TEST(LinePrinterTest, QuietKeepsErrorsAndWarningsOnly) {
    std::string out;
    PrintStyle style;
    style.quiet = true;
    // One sink serves both streams, so the expected text shows everything quiet mode lets through.
    // The fixed clock gives the zero-padded stamp [09:05:07].
    auto sink = [&](std::string_view text) { out += text; };
    LinePrinter printer(style, sink, sink, [] { return TimeOfDay{9, 5, 7}; });
    printer.PrintLine(LineKind::Reply, Entry::kReply, "250 Hello");
    printer.PrintLine(LineKind::Error, Entry::kError, "Error");
    printer.PrintLine(LineKind::AltReply, Entry::kReply, "AltReply");
    printer.PrintLine(LineKind::Warning, Entry::kWarning, "Warning");
    printer.PrintLine(LineKind::Plain, Entry::kSent, "QUIT");
    EXPECT_EQ(out, "[09:05:07] Error\n[09:05:07] Warning\n");
}

// Plain errors and warnings are diagnostics, each stream in its own colour; JSON keeps one
// stream; a watch status line is data whatever its state.
TEST(LinePrinterTest, ErrorsAndWarningsGoToTheDiagnosticsUnlessJson) {
    // Both modes run the same calls, so the only difference between the branches is the output
    // mode.
    for (const bool json : {false, true}) {
        SCOPED_TRACE(json ? "json" : "plain");
        std::string out;
        std::string err;
        PrintStyle style;
        style.json = json;
        // Colour is asked only for plain diagnostics. In plain mode each err line is wrapped in
        // its colour escape and a reset placed before the newline.
        style.diagnosticColour = json ? ColourDepth::kNone : ColourDepth::kTrue;
        LinePrinter printer(
            style, [&](std::string_view text) { out += text; },
            [&](std::string_view text) { err += text; },
            [] {
                return TimeOfDay{9, 5, 7};
            });
        printer.PrintLine(LineKind::Plain, Entry::kSent, "QUIT");
        printer.PrintLine(LineKind::Reply, Entry::kReply, "250 Hello", 250);
        printer.PrintLine(LineKind::Reply, Entry::kLocal, "connected");
        printer.PrintLine(LineKind::Error, Entry::kError, "Error");
        printer.PrintLine(LineKind::Warning, Entry::kWarning, "Warning");
        ProbeVerdict critical;
        critical.state = ProbeState::kCritical;
        critical.summary = "SMTP CRITICAL - connection refused";
        printer.PrintProbe(critical, 0, 0);
        printer.PrintResult("why", {"\"exit\":1", nullptr});
        if (json) {
            // In JSON mode every line goes to out, errors and warnings included.
            EXPECT_EQ(err, "");
            std::vector<std::string> kinds;
            // The offset 8 is the length of "kind":" with its quotes, so each substr takes the
            // value up to its closing quote.
            for (std::size_t at = out.find("\"kind\":\""); at != std::string::npos;
                 at = out.find("\"kind\":\"", at + 1)) {
                kinds.push_back(out.substr(at + 8, out.find('"', at + 8) - at - 8));
            }
            // The kind follows the Entry argument, not the LineKind: a Reply line with
            // Entry::kLocal is "local". Both the probe verdict and the result are "result".
            EXPECT_THAT(kinds, ::testing::ElementsAre("sent", "reply", "local", "error", "warning",
                                                      "result", "result"));
        } else {
            // The critical probe line goes to out, not to the diagnostics, and the "why" result
            // prints nothing in plain mode.
            EXPECT_EQ(out,
                      "[09:05:07] QUIT\n[09:05:07] 250 Hello\n[09:05:07] connected\n"
                      "[09:05:07] SMTP CRITICAL - connection refused\n");
            EXPECT_EQ(err,
                      "\x1b[38;2;255;0;0m[09:05:07] Error\x1b[0m\n"
                      "\x1b[38;2;255;128;0m[09:05:07] Warning\x1b[0m\n");
        }
    }
}

TEST(CommandLine, OptionsMayFollowTheCommandAndTakeInlineValues) {
    // Every variable reads as unset, so parsing never depends on the real environment.
    // --account-password-env still succeeds, so an unset variable is not a parse error here.
    auto noEnvironment = [](const std::string&) { return std::optional<std::string>(); };
    ParsedCommandLine parsed =
        ParseCommandLine({"add", "--server=mail.example", "-p", "2525", "--timeout", "0.25",
                          "--json", "-q", "--account-password-env", "ACC", "--", "-dash-name"},
                         noEnvironment);
    // The error is rendered in English in the failure message, so a refusal says why.
    ASSERT_EQ(parsed.action, ParsedCommandLine::Action::kRun) << kEnglish(parsed.error);
    const AdminOptions& options = parsed.options;
    // Options may come after the command, with values inline (--server=) or separate (-p 2525).
    // "--" ends the options, so "-dash-name" becomes the argument. The add command maps to the
    // AUSR keyword.
    EXPECT_EQ(options.command->keyword, "AUSR");
    EXPECT_EQ(options.argument, "-dash-name");
    EXPECT_EQ(options.server, "mail.example");
    EXPECT_EQ(options.port, 2525u);
    // 0.25 seconds becomes 250 ms, and with no ":state" given, the limit state is critical.
    EXPECT_EQ(options.runLimitMs, 250u);
    EXPECT_EQ(options.limitState, ProbeState::kCritical);
    // The state after the colon ignores case and may be a number such as 0. runLimitText keeps
    // only the part before the colon.
    for (const auto& [text, state] : std::vector<std::pair<std::string, ProbeState>>{
             {"2:warning", ProbeState::kWarning},
             {"2:UNKNOWN", ProbeState::kUnknown},
             {"2:0", ProbeState::kOk},
             {"2:Critical", ProbeState::kCritical}}) {
        ParsedCommandLine limited = ParseCommandLine({"-H", "h", "-t", text, "probe"}, noEnvironment);
        ASSERT_EQ(limited.action, ParsedCommandLine::Action::kRun) << text;
        EXPECT_EQ(limited.options.limitState, state) << text;
        EXPECT_EQ(limited.options.runLimitText, "2");
    }
    // An empty or unknown state, the number 4, a missing or zero time, and an extra field are all
    // refused with kTimeoutRange.
    for (const char* text : {"2:", "2:later", "2:4", ":critical", "0:ok", "2:ok:ok"}) {
        EXPECT_EQ(ParseCommandLine({"-H", "h", "-t", text, "probe"}, noEnvironment).error.id,
                  Text::kTimeoutRange)
            << text;
    }
    EXPECT_TRUE(options.json && options.quiet);
    EXPECT_EQ(options.accountPassword.kind, SecretOrigin::Kind::kEnvironment);
    EXPECT_EQ(options.accountPassword.source, "ACC");
    // With no admin-password option, the admin password is asked for at a prompt.
    EXPECT_EQ(options.adminPassword.kind, SecretOrigin::Kind::kPrompt);
}

TEST(CommandLine, FormatIsForListAndAsksForOneOutputForm) {
    auto noEnvironment = [](const std::string&) { return std::optional<std::string>(); };
    struct Case {
        std::vector<std::string> arguments;
        Text error;  // kCount: accepted
        ListFormat format;
        bool json;
    };
    // kCount is no real message. The test uses it as the error id that ParseCommandLine leaves
    // when nothing is wrong.
    const Text kAccepted = Text::kCount;
    // names and csv set listFormat, while json sets the json flag and leaves kPane. The last
    // --format wins, values are case-sensitive, and the json flag is set even on refusals, so the
    // refusal itself is reported in JSON.
    for (const Case& c : std::vector<Case>{
             {{"--format", "names", "list"}, kAccepted, ListFormat::kNames, false},
             {{"list", "--format=csv"}, kAccepted, ListFormat::kCsv, false},
             {{"--format", "json", "list"}, kAccepted, ListFormat::kPane, true},
             {{"--json", "--format", "json", "list"}, kAccepted, ListFormat::kPane, true},
             {{"--format", "csv", "--format", "names", "list"},
              kAccepted,
              ListFormat::kNames,
              false},
             {{"--format", "xml", "list"}, Text::kFormatChoice, ListFormat::kPane, false},
             {{"--format", "NAMES", "list"}, Text::kFormatChoice, ListFormat::kPane, false},
             {{"--format", "names", "login"}, Text::kFormatOnlyForList, ListFormat::kNames, false},
             // Refused, but in the form asked for: probe's UNKNOWN result in JSON.
             {{"--format", "json", "probe"}, Text::kFormatOnlyForList, ListFormat::kPane, true},
             {{"--format", "json", "--bogus", "list"},
              Text::kUnknownOption,
              ListFormat::kPane,
              true},
             {{"--format", "names", "--json", "list"},
              Text::kFormatNotWithJson,
              ListFormat::kNames,
              true},
         }) {
        // "-s h" supplies the server, so only the format rules decide each case.
        std::vector<std::string> arguments = {"-s", "h"};
        arguments.insert(arguments.end(), c.arguments.begin(), c.arguments.end());
        ParsedCommandLine parsed = ParseCommandLine(arguments, noEnvironment);
        const std::string context = ::testing::PrintToString(c.arguments);
        EXPECT_EQ(parsed.action, c.error == kAccepted ? ParsedCommandLine::Action::kRun
                                                      : ParsedCommandLine::Action::kUsageError)
            << context << ": " << kEnglish(parsed.error);
        EXPECT_EQ(parsed.error.id, c.error) << context;
        EXPECT_EQ(parsed.options.listFormat, c.format) << context;
        EXPECT_EQ(parsed.options.json, c.json) << context;
    }
    // The English text names both the format value and the command it was refused for.
    EXPECT_EQ(
        kEnglish(ParseCommandLine({"-s", "h", "--format", "csv", "watch"}, noEnvironment).error),
        "--format csv applies to list only, not to watch");
}

TEST(AccountListing, CsvQuotesOnlyWhereRfc4180NeedsIt) {
    // Quoting happens only for a comma, a quote, LF or CR. Spaces, non-ASCII and the empty field
    // stay as they are. Inner quotes double, so a lone quote becomes four.
    for (const auto& [field, written] : std::vector<std::pair<std::string, std::string>>{
             {"alice", "alice"},
             {"", ""},
             {" spaced ", " spaced "},
             {"陳小明", "陳小明"},
             {"a,b", "\"a,b\""},
             {"say \"hi\"", "\"say \"\"hi\"\"\""},
             {"\"", "\"\"\"\""},
             {"line\nbreak", "\"line\nbreak\""},
             {"cr\rhere", "\"cr\rhere\""},
         }) {
        EXPECT_EQ(CsvField(field), written) << field;
    }
}

TEST(AccountListing, NamesAndCsvShowTheAccountsAsThePaneDoes) {
    // As the run keeps them: "%" doubled, a CR raw; shown with one "%" and the CR escaped.
    const std::vector<std::string> accounts = {"alice", "50%%off", "a,b", "cr\rx"};
    auto written = [](const std::vector<std::string>& list, ListFormat format) {
        std::string out;
        WriteAccountList(list, format, [&](std::string_view piece) { out += piece; });
        return out;
    };
    // Names end in LF. CSV adds an "account" header and ends lines in CRLF, and an empty list
    // still gets that header. kPane writes nothing, leaving the pane form to other code.
    EXPECT_EQ(written(accounts, ListFormat::kNames), "alice\n50%off\na,b\ncr\\x0Dx\n");
    EXPECT_EQ(written(accounts, ListFormat::kCsv),
              "account\r\nalice\r\n50%off\r\n\"a,b\"\r\ncr\\x0Dx\r\n");
    EXPECT_EQ(written({}, ListFormat::kNames), "");
    EXPECT_EQ(written({}, ListFormat::kCsv), "account\r\n");
    EXPECT_EQ(written(accounts, ListFormat::kPane), "");

    // A long listing goes out in pieces, not as one string the size of the listing.
    const std::vector<std::string> many(50000, "account-name");
    std::size_t pieces = 0;
    std::size_t largest = 0;
    std::string out;
    WriteAccountList(many, ListFormat::kNames, [&](std::string_view piece) {
        ++pieces;
        largest = std::max(largest, piece.size());
        out += piece;
    });
    // Each name is 13 bytes with its LF, 650000 bytes in all, so every piece must stay under
    // 162500.
    EXPECT_EQ(out.size(), many.size() * std::string("account-name\n").size());
    EXPECT_GT(pieces, 1u);
    EXPECT_LT(largest, out.size() / 4);
}

TEST(Languages, EachTableHasEveryTextWithTheSamePlaceholders) {
    // Collects the distinct single-digit placeholders {1} to {9}, sorted. Languages may therefore
    // order or repeat them differently, but may not add or drop one.
    auto placeholders = [](std::string_view text) {
        std::string found;
        // The i + 2 < size bound keeps text[i + 2] inside the view.
        for (std::size_t i = 0; i + 2 < text.size(); ++i) {
            if (text[i] == '{' && text[i + 2] == '}' && text[i + 1] >= '1' && text[i + 1] <= '9')
                found += text[i + 1];
        }
        std::sort(found.begin(), found.end());
        found.erase(std::unique(found.begin(), found.end()), found.end());
        return found;
    };
    const TextEntry* english = EnglishTexts();
    const TextEntry* chinese = TraditionalChineseTexts();
    // Tables are indexed by id, so entry i must carry id i in both languages.
    for (std::size_t i = 0; i < kTextCount; ++i) {
        EXPECT_EQ(static_cast<std::size_t>(english[i].id), i);
        EXPECT_EQ(static_cast<std::size_t>(chinese[i].id), i);
        EXPECT_FALSE(english[i].text.empty()) << i;
        EXPECT_FALSE(chinese[i].text.empty()) << i;
        EXPECT_EQ(placeholders(english[i].text), placeholders(chinese[i].text)) << i;
    }
    // Arguments are put in as they are, even when they look like placeholders.
    EXPECT_EQ(kEnglish(Text::kSecretVariableUnset, {"{2}", "admin password"}),
              "the variable {2} for the admin password is not set");
    // The Chinese text puts {2} before {1}, so arguments are placed by number, not by position.
    EXPECT_EQ(Messages(Language::kTraditionalChinese)(
                  Message{Text::kSecretVariableUnset, {"PW", "管理者密碼"}}),
              "管理者密碼的環境變數 PW 未設定");
}

TEST(Languages, ChosenLikeGettextFromTheLocale) {
    using L = Language;
    struct Case {
        std::optional<std::string> lcAll, lcMessages, lang;
        Language language;
    };
    std::nullopt_t unset = std::nullopt;
    // LC_ALL outranks LC_MESSAGES, which outranks LANG, and an empty value counts as unset. zh_TW
    // and zh_HK match with or without a codeset or @modifier, but not zh_TWX or zh_CN. C.UTF-8 in
    // LC_ALL wins over Chinese below it.
    for (const Case& c : std::vector<Case>{
             {unset, unset, unset, L::kEnglish},
             {unset, unset, "zh_TW.UTF-8", L::kTraditionalChinese},
             {unset, unset, "zh_HK.Big5HKSCS", L::kTraditionalChinese},
             {unset, unset, "zh_TW", L::kTraditionalChinese},
             {unset, unset, "zh_TW@euro", L::kTraditionalChinese},
             {unset, unset, "zh_CN.UTF-8", L::kEnglish},
             {unset, unset, "zh_TWX", L::kEnglish},
             {unset, unset, "C", L::kEnglish},
             {unset, "en_US.UTF-8", "zh_TW.UTF-8", L::kEnglish},
             {unset, "", "zh_TW.UTF-8", L::kTraditionalChinese},
             {"zh_HK.UTF-8", "en_US.UTF-8", "C", L::kTraditionalChinese},
             {"C.UTF-8", "zh_TW.UTF-8", "zh_TW.UTF-8", L::kEnglish},
         }) {
        EXPECT_EQ(LanguageOfEnvironment(c.lcAll, c.lcMessages, c.lang), c.language)
            << c.lcAll.value_or("-") << " " << c.lcMessages.value_or("-") << " "
            << c.lang.value_or("-");
    }
    // Only the two identifiers tested as Chinese map to Traditional Chinese. 0x0804 and 0x0409
    // stay English.
    EXPECT_EQ(LanguageOfWindowsUi(0x0404), L::kTraditionalChinese);
    EXPECT_EQ(LanguageOfWindowsUi(0x0C04), L::kTraditionalChinese);
    EXPECT_EQ(LanguageOfWindowsUi(0x0804), L::kEnglish);  // Chinese (PRC)
    EXPECT_EQ(LanguageOfWindowsUi(0x0409), L::kEnglish);
    // The option ignores case and accepts a hyphen or an underscore. An unknown or empty value
    // gives nullopt rather than English.
    EXPECT_EQ(LanguageOfOption("zh-TW"), L::kTraditionalChinese);
    EXPECT_EQ(LanguageOfOption("ZH_tw"), L::kTraditionalChinese);
    EXPECT_EQ(LanguageOfOption("en"), L::kEnglish);
    EXPECT_EQ(LanguageOfOption("fr"), std::nullopt);
    EXPECT_EQ(LanguageOfOption(""), std::nullopt);
}

TEST(Reasons, EachFailureIsToldInPlainWords) {
    RunFacts unreachable;
    unreachable.host = "mail.example";
    unreachable.port = 25;
    unreachable.limitSeconds = "2";
    unreachable.connectDeadlineSeconds = "10";
    unreachable.lineDeadlineSeconds = "10";
    // With timedOut set, the reason names the 2 s run limit. Without it, the 10 s deadline is
    // named, as in lookupPastDeadline.
    RunFacts timedOutConnect = unreachable;
    timedOutConnect.timedOut = true;
    timedOutConnect.failure = SessionFailure::kConnectTimedOut;
    RunFacts lookupPastLimit = unreachable;
    lookupPastLimit.timedOut = true;
    lookupPastLimit.failure = SessionFailure::kNameLookupTimedOut;
    RunFacts lookupPastDeadline = unreachable;
    lookupPastDeadline.failure = SessionFailure::kNameLookupTimedOut;
    // Once the server was reached, reasons drop the host:port suffix. A refusal quotes the
    // server's last reply.
    RunFacts connected = unreachable;
    connected.reached = true;
    connected.failure = SessionFailure::kNoReplyInTime;
    RunFacts slow = connected;
    slow.timedOut = true;
    RunFacts refused = connected;
    refused.failure = SessionFailure::kUnexpectedReply;
    refused.lastReply = "421 too busy";
    RunFacts closed = connected;
    closed.failure = SessionFailure::kClosedByServer;
    RunFacts refusedConnect = unreachable;
    refusedConnect.failure = SessionFailure::kRefused;
    RunFacts noRoute = unreachable;
    noRoute.failure = SessionFailure::kNoRoute;
    RunFacts unnamed = unreachable;
    unnamed.failure = SessionFailure::kNameNotFound;
    const Messages chinese(Language::kTraditionalChinese);
    struct Case {
        const RunFacts& facts;
        const char* english;
        const char* chinese;
    };
    for (const Case& c : {
             // A run with no failure recorded still gets the general "cannot connect" wording.
             Case{unreachable, "cannot connect (mail.example:25)", "無法連線（mail.example:25）"},
             Case{timedOutConnect, "connect timed out after 2 s (mail.example:25)",
                  "連線逾時（2 秒）（mail.example:25）"},
             Case{lookupPastLimit, "name resolution timed out after 2 s (mail.example:25)",
                  "名稱解析逾時（2 秒）（mail.example:25）"},
             Case{lookupPastDeadline, "name resolution timed out after 10 s (mail.example:25)",
                  "名稱解析逾時（10 秒）（mail.example:25）"},
             Case{slow, "no reply within 2 s", "2 秒內沒有回應"},
             Case{refusedConnect, "connection refused (mail.example:25)",
                  "連線被拒（mail.example:25）"},
             Case{noRoute, "no route to the server (unreachable) (mail.example:25)",
                  "沒有通往伺服器的路由（無法到達）（mail.example:25）"},
             Case{unnamed, "name not found (mail.example:25)", "找不到主機名稱（mail.example:25）"},
             Case{refused, "the server replied: 421 too busy", "伺服器回應：421 too busy"},
             Case{closed, "the server closed the connection", "伺服器關閉了連線"},
             Case{connected, "no reply within 10 s", "10 秒內沒有回應"},
         }) {
        // Every case is checked in both languages, so neither table can fall back to the other.
        EXPECT_EQ(FailureReason(c.facts, kEnglish), c.english);
        EXPECT_EQ(FailureReason(c.facts, chinese), c.chinese);
    }
}

TEST(Reasons, ServerTextIsMadeSafe) {
    // ESC, BEL and DEL become uppercase \xHH, so a terminal cannot act on the escape sequence. Tab
    // is kept.
    EXPECT_EQ(VisibleControls("550 \x1b]52;c;aGk=\x07 no\tway\x7f"), "550 \\x1B]52;c;aGk=\\x07 no\tway\\x7F");
    EXPECT_EQ(VisibleControls("a\xc2\x9b" "31m b\r"), "a\\u009B31m b\\x0D");
    // Valid non-control characters, multibyte ones included, pass through unchanged.
    EXPECT_EQ(VisibleControls("完成！ \xc2\xa0"), "完成！ \xc2\xa0");
}

}  // namespace
}  // namespace pelorin::admin
