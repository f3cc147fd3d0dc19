// The portable core of pelorin-admin where a fault would not show in a single run of the
// program: the time and text of JSON lines, the threshold edges, the palette.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <chrono>

#include "admin_options.h"
#include "json_text.h"
#include "line_printer.h"
#include "probe_verdict.h"
#include "secret_source.h"

namespace pelorin::admin {
namespace {

using std::chrono::milliseconds;
using std::chrono::system_clock;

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
    ProbeThresholds thresholds{0.5, 2.0};
    struct Case {
        double seconds;
        ProbeState state;
    };
    for (const Case& c : {Case{0.0, ProbeState::kOk}, Case{0.5, ProbeState::kOk},
                          Case{0.5001, ProbeState::kWarning}, Case{2.0, ProbeState::kWarning},
                          Case{2.0001, ProbeState::kCritical}}) {
        ProbeOutcome outcome;
        outcome.result = ProbeOutcome::Result::kCompleted;
        outcome.seconds = c.seconds;
        EXPECT_EQ(JudgeProbe(outcome, thresholds).state, c.state) << c.seconds;
    }
}

TEST(ProbeVerdictTest, FailuresAndInterruptsHaveTheirStates) {
    ProbeOutcome outcome;
    outcome.seconds = 0.25;
    outcome.detail = "無效的回應！";
    outcome.result = ProbeOutcome::Result::kWarned;
    EXPECT_EQ(JudgeProbe(outcome, {}).StatusLine(),
              "SMTP WARNING - 無效的回應！, 0.250 s | time=0.250s;1.000;5.000;0");
    outcome.result = ProbeOutcome::Result::kInterrupted;
    EXPECT_EQ(JudgeProbe(outcome, {}).StatusLine(), "SMTP UNKNOWN - interrupted");
    EXPECT_EQ(JudgeProbe(outcome, {}).state, ProbeState::kUnknown);
}

TEST(Palette, PaneColoursMapToTheirNearestTerminalColours) {
    struct Case {
        Colour colour;
        const char* trueColour;
        const char* palette;
    };
    for (const Case& c : {Case{kReplyColour, "\x1b[38;2;0;0;255m", "\x1b[38;5;21m"},
                          Case{kErrorColour, "\x1b[38;2;255;0;0m", "\x1b[38;5;196m"},
                          Case{kAltReplyColour, "\x1b[38;2;0;128;128m", "\x1b[38;5;30m"},
                          Case{kWarningColour, "\x1b[38;2;255;128;0m", "\x1b[38;5;208m"},
                          Case{kPlainColour, "\x1b[38;2;128;128;128m", "\x1b[38;5;244m"}}) {
        EXPECT_EQ(AnsiForeground(c.colour, ColourDepth::kTrue), c.trueColour);
        EXPECT_EQ(AnsiForeground(c.colour, ColourDepth::k256), c.palette);
    }
    EXPECT_EQ(AnsiForeground(kReplyColour, ColourDepth::kNone), "");
}

TEST(LinePrinterTest, QuietKeepsErrorsAndWarningsOnly) {
    std::string out;
    PrintStyle style;
    style.quiet = true;
    LinePrinter printer(
        style, [&](std::string_view text) { out += text; },
        [] {
            return TimeOfDay{9, 5, 7};
        });
    for (LineKind kind : {LineKind::Reply, LineKind::Error, LineKind::AltReply, LineKind::Warning,
                          LineKind::Plain}) {
        printer.PrintLine(kind, KindName(kind));
    }
    EXPECT_EQ(out, "[09:05:07] Error\n[09:05:07] Warning\n");
}

TEST(CommandLine, OptionsMayFollowTheCommandAndTakeInlineValues) {
    auto noEnvironment = [](const std::string&) { return std::optional<std::string>(); };
    ParsedCommandLine parsed =
        ParseCommandLine({"add", "--server=mail.example", "-p", "2525", "--timeout", "0.25",
                          "--json", "-q", "--account-password-env", "ACC", "--", "-dash-name"},
                         noEnvironment);
    ASSERT_EQ(parsed.action, ParsedCommandLine::Action::kRun) << parsed.error;
    const AdminOptions& options = parsed.options;
    EXPECT_EQ(options.command->keyword, "AUSR");
    EXPECT_EQ(options.argument, "-dash-name");
    EXPECT_EQ(options.server, "mail.example");
    EXPECT_EQ(options.port, 2525u);
    EXPECT_EQ(options.timeoutMs, 250u);
    EXPECT_TRUE(options.json && options.quiet);
    EXPECT_EQ(options.accountPassword.kind, SecretOrigin::Kind::kEnvironment);
    EXPECT_EQ(options.accountPassword.source, "ACC");
    EXPECT_EQ(options.adminPassword.kind, SecretOrigin::Kind::kPrompt);
}

}  // namespace
}  // namespace pelorin::admin
