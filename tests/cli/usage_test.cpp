// The command line itself: help, version and every kind of wrong usage.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <unistd.h>

#include <fstream>

#include "cli/cli_fixture.h"

namespace pelorin::testing {
namespace {

using ::testing::HasSubstr;
using ::testing::Not;
using ::testing::StartsWith;

// Runs the admin program to its end with the given arguments, in the environment CleanEnvironment
// builds from the given changes.
ChildResult Admin(const std::vector<std::string>& arguments,
                  const EnvironmentChanges& environment = {}) {
    return RunToEnd(ADMIN_PATH, arguments, CleanEnvironment(environment));
}

TEST(Usage, HelpNamesEveryCommandOptionAndExitCode) {
    // Every word must appear on stdout, including the exit codes 64 and 130 and the PELORIN_SERVER
    // and NO_COLOR variables.
    ChildResult run = Admin({"--help"});
    EXPECT_EQ(run.exitCode, 0);
    for (const char* word : {"login",
                             "passwd",
                             "add ACCOUNT",
                             "edit ACCOUNT",
                             "delete ACCOUNT",
                             "list",
                             "send-log RECIPIENT",
                             "restart",
                             "probe",
                             "watch",
                             "import FILE",
                             "reset-passwords FILE",
                             "--skip-refused",
                             "--result FILE",
                             "--generated-passwords FILE",
                             "--rate N",
                             "--min-length N",
                             "--require lower,upper,digit,symbol",
                             "--no-name-in-password",
                             "--server HOST",
                             "--port N",
                             "--timeout SECONDS",
                             "--password-file FILE",
                             "--password-env VAR",
                             "--new-password-file FILE",
                             "--new-password-env VAR",
                             "--account-password-file FILE",
                             "--account-password-env VAR",
                             "--quiet",
                             "--json",
                             "--format names|csv|json",
                             "--warning RANGE",
                             "--critical RANGE",
                             "@10:20",
                             "-H",
                             "--lang zh-TW|en",
                             "--metrics-file PATH",
                             "--servers FILE",
                             "--interval SECONDS",
                             "--help",
                             "--version",
                             "PELORIN_SERVER",
                             "NO_COLOR",
                             "64",
                             "130"}) {
        EXPECT_THAT(run.out, HasSubstr(word));
    }
    // -h given after a command must print the same text as --help given alone.
    EXPECT_EQ(Admin({"list", "-h"}).out, run.out);
}

TEST(Usage, VersionNamesTheProgram) {
    ChildResult run = Admin({"--version"});
    EXPECT_EQ(run.exitCode, 0);
    // PELORIN_VERSION is joined to the literal at compile time, so the output must begin with the
    // program name, a space, the version and a line feed.
    EXPECT_THAT(run.out, StartsWith("pelorin-admin " PELORIN_VERSION "\n"));
}

// Each wrong usage must exit with 64, print nothing on stdout, and write a reason on stderr
// together with a pointer to --help.
TEST(Usage, WrongUsageExits64WithAReason) {
    struct Case {
        std::vector<std::string> arguments;
        std::string reason;
    };
    // "-s h" supplies a server in most cases, so the reason under test is not "no server". The
    // cases include port 0 and 65536, timeouts of 0 and -1 and one written with an exponent, and
    // the rules for giving several servers.
    for (const Case& c : std::vector<Case>{
             {{}, "no command"},
             {{"-s", "h", "frobnicate"}, "unknown command frobnicate"},
             {{"-s", "h", "add"}, "needs exactly one argument, ACCOUNT"},
             {{"-s", "h", "send-log"}, "RECIPIENT"},
             {{"-s", "h", "delete", ""}, "ACCOUNT is empty"},
             {{"-s", "h", "list", "extra"}, "takes no argument"},
             {{"-s", "h", "--bogus", "list"}, "unknown option --bogus"},
             {{"-s", "h", "--json=yes", "list"}, "takes no value"},
             {{"list"}, "no server"},
             {{"--server"}, "--server needs a value"},
             {{"--server", "", "list"}, "--server needs a host"},
             {{"-s", "h", "--port", "0", "list"}, "--port"},
             {{"-s", "h", "--port", "65536", "list"}, "--port"},
             {{"-s", "h", "--port=2x", "list"}, "--port"},
             {{"-s", "h", "--timeout", "0", "list"}, "--timeout"},
             {{"-s", "h", "--timeout", "-1", "list"}, "--timeout"},
             {{"-s", "h", "--timeout", "1e3", "list"}, "--timeout"},
             {{"-s", "h", "--interval", "0", "watch"}, "--interval"},
             {{"-s", "h", "-w", "5", "-c", "1", "watch"}, "do not fit together"},
             {{"-4", "-s", "::1", "list"}, "-4 was given but ::1 is an IPv6 address"},
             {{"-6", "-s", "127.0.0.57", "list"}, "-6 was given but 127.0.0.57 is an IPv4 address"},
             {{"-s", "[::1", "list"}, "[::1: an address in brackets must end with \"]\""},
             {{"-s", "[mail.example]", "list"}, "only an IPv6 address goes in brackets"},
             {{"-s", "h", "-w", "3:1", "watch"}, "-w must be"},
             {{"-s", "h", "--password-file", "", "list"}, "non-empty"},
             {{"-s", "h", "--format", "xml", "list"}, "--format must be names, csv or json"},
             {{"-s", "h", "--format", "names", "login"}, "applies to list only, not to login"},
             {{"-s", "h", "--password-file", "a", "--password-env", "B", "list"},
              "already has a source"},
             // Several servers are for watch alone, each once, and within its bound.
             {{"-H", "a", "-H", "b", "list"}, "only watch takes several servers; list takes one"},
             {{"-H", "a", "-H", "b", "-H", "a", "watch"}, "the server a is given twice"},
             {{"-H", "[::1]", "-H", "::1", "watch"}, "the server ::1 is given twice"},
             {{"-H", "a", "-H", "[b", "watch"}, "[b: an address in brackets must end"},
             {[] {
                  // Builds 1001 distinct -H addresses for i from 0 to 1000; for example, i = 257
                  // gives 127.0.1.1. This is one more than the limit, and the message must name
                  // 1001.
                  std::vector<std::string> many;
                  for (int i = 0; i <= 1000; ++i) {
                      many.insert(many.end(), {"-H", "127.0." + std::to_string(i / 256) + "." +
                                                         std::to_string(i % 256)});
                  }
                  many.push_back("watch");
                  return many;
              }(),
              "watch takes at most 1000 servers at once (1001 given)"},
             {{"--servers", "list.csv", "list"}, "--servers is for watch only"},
             {{"--servers", "list.csv", "-H", "a", "watch"},
              "--servers and --server/-H cannot be given together"},
             {{"--servers=", "watch"}, "--servers needs a path"},
         }) {
        ChildResult run = Admin(c.arguments);
        // PrintToString adds the argument list to each failure message.
        std::string context = ::testing::PrintToString(c.arguments);
        EXPECT_EQ(run.exitCode, 64) << context;
        EXPECT_THAT(run.err, HasSubstr(c.reason)) << context;
        EXPECT_THAT(run.err, HasSubstr("--help")) << context;
        EXPECT_EQ(run.out, "") << context;
    }
}

// The help text is taken once in each language, and each case must reproduce one of them exactly.
// The cases expect zh_TW and zh_HK to give Chinese and zh_CN to give English, LC_MESSAGES to
// outrank LANG, LC_ALL to outrank both, and --lang to outrank the environment.
TEST(Usage, TextsFollowTheLocaleUnlessLangOverrides) {
    const std::string englishHelp = Admin({"--help"}).out;
    const std::string chineseHelp = Admin({"--help"}, {{"LANG", "zh_TW.UTF-8"}}).out;
    // Checking the Chinese start shows that the LANG change took effect, rather than both texts
    // being English.
    EXPECT_THAT(chineseHelp, StartsWith("用法：pelorin-admin"));
    struct Case {
        EnvironmentChanges environment;
        std::vector<std::string> language;
        bool chinese;
    };
    for (const Case& c : std::vector<Case>{
             {{}, {}, false},
             {{{"LANG", "zh_TW.UTF-8"}}, {}, true},
             {{{"LANG", "zh_HK.UTF-8"}}, {}, true},
             {{{"LANG", "zh_CN.UTF-8"}}, {}, false},
             {{{"LANG", "zh_TW.UTF-8"}, {"LC_MESSAGES", "en_GB.UTF-8"}}, {}, false},
             {{{"LANG", "en_US.UTF-8"}, {"LC_ALL", "zh_TW.Big5"}}, {}, true},
             {{{"LANG", "zh_TW.UTF-8"}}, {"--lang", "en"}, false},
             {{}, {"--lang=zh-TW"}, true},
         }) {
        std::string context = ::testing::PrintToString(c.language);
        std::vector<std::string> help = c.language;
        help.push_back("--help");
        EXPECT_EQ(Admin(help, c.environment).out, c.chinese ? chineseHelp : englishHelp)
            << context;
        // Errors, also when --lang comes after the mistake, and the probe's status line.
        std::vector<std::string> wrong = {"-s", "h", "--bogus"};
        // --lang comes after --bogus, so the chosen language must already apply to an error met
        // before --lang is read.
        wrong.insert(wrong.end(), c.language.begin(), c.language.end());
        wrong.push_back("list");
        EXPECT_THAT(Admin(wrong, c.environment).err,
                    HasSubstr(c.chinese ? "未知的選項 --bogus" : "unknown option --bogus"))
            << context;
        std::vector<std::string> probe = c.language;
        // -w 2 with -c 1 is not consistent, and for probe this shows up as a status line on
        // stdout.
        probe.insert(probe.end(), {"-H", "h", "-w", "2", "-c", "1", "probe"});
        EXPECT_THAT(Admin(probe, c.environment).out,
                    HasSubstr(c.chinese ? "門檻 -w 2 與 -c 1 不一致" : "thresholds -w 2 and -c 1"))
            << context;
    }
    // A language other than zh-TW or en is itself a usage error.
    ChildResult wrongLanguage = Admin({"--lang", "fr", "--help"});
    EXPECT_EQ(wrongLanguage.exitCode, 64);
    EXPECT_THAT(wrongLanguage.err, HasSubstr("--lang must be zh-TW or en"));
}

// The password must not appear anywhere in the output, and the message must point to the -file or
// -env forms instead.
TEST(Usage, APasswordOnTheCommandLineIsRefusedWithoutRepeatingIt) {
    for (const char* option :
         {"--password=hunter2", "--new-password=hunter2", "--account-password=hunter2"}) {
        ChildResult run = Admin({"-s", "h", option, "login"});
        EXPECT_EQ(run.exitCode, 64);
        EXPECT_THAT(run.err, HasSubstr("-file or"));
        EXPECT_THAT(run.err + run.out, Not(HasSubstr("hunter2")));
    }
}

// For probe, an unusable command line exits with 3 and prints "SMTP UNKNOWN - " on stdout, rather
// than exiting with 64. "-w 1 -c @1:" is refused because at exactly 1 critical alerts and warning
// does not.
TEST(Usage, AProbeCommandLineThatCannotBeUsedIsUnknown) {
    for (const std::vector<std::string>& arguments :
         std::vector<std::vector<std::string>>{{"probe"},
                                               {"-s", "h", "-w", "soon", "probe"},
                                               {"-H", "h", "-w", "5", "-c", "1", "probe"},
                                               {"-H", "h", "-w", "1", "-c", "@1:", "probe"},
                                               {"-s", "h", "probe", "-c"},
                                               {"-s", "h", "probe", "extra"}}) {
        ChildResult run = Admin(arguments);
        EXPECT_EQ(run.exitCode, 3) << ::testing::PrintToString(arguments);
        EXPECT_THAT(run.out, StartsWith("SMTP UNKNOWN - "));
    }
}

TEST(Manual, RendersWithoutWarningsAndNamesRealPages) {
    // The test is skipped where /usr/bin/man is missing or cannot be run.
    if (::access("/usr/bin/man", X_OK) != 0) GTEST_SKIP() << "man is not installed";
    // --warnings asks man to report formatter warnings, which would appear on stderr and must be
    // absent. MANPAGER=cat avoids a pager, and MANWIDTH fixes the line width.
    ChildResult render = RunToEnd("/usr/bin/man", {"--warnings", "-l", MANUAL_PATH},
                                  {{"MANPAGER", "cat"}, {"MANWIDTH", "80"}});
    EXPECT_EQ(render.exitCode, 0);
    EXPECT_EQ(render.err, "");
    EXPECT_THAT(render.out, HasSubstr("--metrics-file PATH"));

    std::ifstream manual(MANUAL_PATH);
    std::string line;
    bool inSeeAlso = false;
    int pages = 0;
    while (std::getline(manual, line)) {
        // Each .SH line starts a new section, and inSeeAlso holds only until the next one.
        if (line.rfind(".SH", 0) == 0) inSeeAlso = line == ".SH SEE ALSO";
        // ".BR name (section)" with an optional comma.
        std::size_t open = line.find(" (");
        if (!inSeeAlso || line.rfind(".BR ", 0) != 0 || open == std::string::npos) continue;
        ++pages;
        // For ".BR crontab (5)," the name is "crontab" and the section is "5"; only the first
        // character after " (" is kept.
        std::string name = line.substr(4, open - 4);
        std::string section = line.substr(open + 2, 1);
        // man -w only locates the page's file, and exit 0 shows the referenced page is installed.
        EXPECT_EQ(RunToEnd("/usr/bin/man", {"-w", section, name}).exitCode, 0) << line;
    }
    // At least one page must be listed, so an empty SEE ALSO fails.
    EXPECT_GT(pages, 0);
}

}  // namespace
}  // namespace pelorin::testing
