/*
 * Checks the console's settings and help lookups without opening a window: the defaults of a fresh
 * ConsoleSettings, the stored value names, the key path and single-instance name built from the
 * program's base name, the help file and the page each dialog opens, and the password policy read
 * back by name. CompiledHelpPages reads the help project's [FILES] section, so each dialog's page
 * name is checked against what is really compiled. StoredPolicy keeps numbers in a map that
 * ReadPolicy queries by name, and filling it from PolicyValues tests writing and reading as one
 * round trip.
 */
#include "accounts/password_policy_settings.h"
#include "console/settings_key.h"
#include "core/console_settings.h"
#include "console/help_path.h"
#include "resources/resource_ids.h"

#include <gtest/gtest.h>

#include <fstream>
#include <cstdint>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace pelorin {
namespace {

// A default-constructed ConsoleSettings gives the values a missing stored value reads as: no
// server, a 120 interval, and both start options off.
TEST(ConsoleSettingsTest, MissingValuesReadAsTheirDefaults) {
    const ConsoleSettings first;
    EXPECT_EQ(first.serverAddress, "");
    EXPECT_EQ(first.monitorInterval, 120);
    EXPECT_EQ(first.startInTray, 0);
    EXPECT_EQ(first.launchOnStartup, 0);
    // The version number written at exit is a constant rather than a member, so it is checked here
    // beside the defaults.
    EXPECT_EQ(settings::kVersionWrittenAtExit, 1);
}

TEST(ConsoleSettingsTest, ValueNamesAreTheStoredOnes) {
    // Other installations read these values: the names are a file format, not a detail.
    EXPECT_EQ(settings::kServerAddress, "SMTP");
    // Each constant is compared with its literal, so renaming a constant cannot silently rename
    // the stored value.
    EXPECT_EQ(settings::kMonitorInterval, "Interval");
    EXPECT_EQ(settings::kStartInTray, "StartInTray");
    EXPECT_EQ(settings::kLaunchOnStartup, "LaunchOnStartup");
    EXPECT_EQ(settings::kVersion, "Version");
}

// The base name comes from a full path with folder and extension, and only that base name ends up
// in the key, between the company folder and Settings.
TEST(ConsoleSettingsTest, KeyPathEndsInTheProgramsBaseName) {
    EXPECT_EQ(SettingsKeyPath(settings::kCompanyName,
                              ProgramBaseName("C:\\Program Files\\Pelorin\\Pelorin.exe")),
              "Software\\Brenvale, Inc.\\Pelorin\\Settings");
}

// The name is the key path lowercased, with backslashes turned into slashes, after a fixed prefix.
TEST(ConsoleSettingsTest, SingleInstanceNameFollowsTheSettingsKey) {
    const std::string pelorin = SingleInstanceName("Software\\Brenvale, Inc.\\Pelorin\\Settings");
    EXPECT_EQ(pelorin, "Pelorin.Console:software/brenvale, inc./pelorin/settings");
    // Kernel object names treat a backslash as a namespace separator, so a backslash must never
    // reach this name.
    EXPECT_EQ(pelorin.find('\\'), std::string::npos) << "no backslash in a kernel object name";
    // The same key spelt in another case is the same console; another program name is not.
    EXPECT_EQ(SingleInstanceName("SOFTWARE\\Brenvale, Inc.\\PELORIN\\Settings"), pelorin);
    EXPECT_NE(SingleInstanceName("Software\\Brenvale, Inc.\\Pelorin2\\Settings"), pelorin);
}

TEST(ConsoleSettingsTest, ProgramBaseNameDropsFolderAndLastExtension) {
    struct Case {
        std::string path;
        std::string base;
    };
    // The cases cover a bare file name, a drive with and without a backslash, a dot in a folder
    // but none in the file, two dots where only the last extension goes, an upper-case extension,
    // a UNC share, forward slashes and a non-ASCII name.
    const std::vector<Case> cases = {
        {"Pelorin.exe", "Pelorin"},
        {"C:\\Pelorin.exe", "Pelorin"},
        {"C:Pelorin.exe", "Pelorin"},
        {"C:\\odd.dir\\prog", "prog"},
        {"C:\\tools\\my.tool.exe", "my.tool"},
        {"\\\\server\\share\\Pelorin.EXE", "Pelorin"},
        {"C:/mixed/slashes/Pelorin.exe", "Pelorin"},
        {"C:\\中文\\管理工具.exe", "管理工具"},
    };
    for (const Case& c : cases) EXPECT_EQ(ProgramBaseName(c.path), c.base) << c.path;
}

TEST(HelpPathTest, HelpFileSitsBesideTheProgram) {
    struct Case {
        std::string directory;
        std::string help;
    };
    // A doubled trailing backslash gives a single separator, and an empty directory still gets the
    // separator, so the result is a root-relative path.
    const std::vector<Case> cases = {
        {"C:\\Tools\\Console\\", "C:\\Tools\\Console\\Pelorin.chm"},
        {"C:\\", "C:\\Pelorin.chm"},
        {"C:\\Tools\\\\", "C:\\Tools\\Pelorin.chm"},
        {"", "\\Pelorin.chm"},
    };
    for (const Case& c : cases) EXPECT_EQ(HelpFilePath(c.directory), c.help) << c.directory;
}

// The pages the help project compiles into the help file.
std::set<std::string> CompiledHelpPages() {
    // The macro must expand to a string literal, because it is joined to the file name by literal
    // concatenation; a missing file gives an empty set, and the test asserts against that.
    std::ifstream project(PELORIN_HELP_SOURCE_DIR "/pelorin.hhp");
    std::set<std::string> pages;
    bool inFiles = false;
    for (std::string line; std::getline(project, line);) {
        // Drops the carriage return of a CRLF file, which getline leaves in place and which would
        // otherwise become part of the page name and of the "[FILES]" comparison.
        if (!line.empty() && line.back() == '\r') line.pop_back();
        if (!line.empty() && line.front() == '[') {
            // Every section header resets the flag, so only lines between "[FILES]" and the next
            // header count as pages.
            inFiles = line == "[FILES]";
        } else if (inFiles && !line.empty()) {
            pages.insert(line);
        }
    }
    return pages;
}

// Each dialog must name a page that the project compiles, and no two dialogs may share one; the
// server entry dialog reuses the list's page, and the console itself and ID 0 have none.
TEST(HelpPathTest, EachDialogHasItsOwnCompiledPageAndTheConsoleNone) {
    const std::set<std::string> compiled = CompiledHelpPages();
    ASSERT_FALSE(compiled.empty()) << "no [FILES] in " PELORIN_HELP_SOURCE_DIR "/pelorin.hhp";
    const int dialogs[] = {
        IDD_ABOUT,          IDD_SETTINGS,    IDD_ADMIN_PASSWORD,   IDD_CHANGE_ADMIN_PASSWORD,
        IDD_DELETE_ACCOUNT, IDD_ADD_ACCOUNT, IDD_ACCOUNT_PASSWORD, IDD_SEND_LOG,
        IDD_SERVER_LIST,    IDD_ACCOUNT_LIST,    IDD_PASSWORD_POLICY};
    std::set<std::string> pages;
    for (const int id : dialogs) {
        const std::string page(HelpPageOf(id));
        EXPECT_EQ(compiled.count(page), 1u) << "template " << id << ": '" << page << "'";
        pages.insert(page);
    }
    // A shared page would collapse in the set, leaving it smaller than the 11 dialogs.
    EXPECT_EQ(pages.size(), std::size(dialogs)) << "two dialogs share a page";
    // One server of the list is explained on the list's page.
    EXPECT_EQ(HelpPageOf(IDD_SERVER_ENTRY), HelpPageOf(IDD_SERVER_LIST));
    EXPECT_EQ(HelpPageOf(IDD_CONSOLE), "");
    EXPECT_EQ(HelpPageOf(0), "");
}

TEST(HelpPathTest, APageGoesToTheViewerAfterTheFileAndTwoColons) {
    // The help viewer's "file::/page" form: two colons and a slash between the help file and the
    // page.
    EXPECT_EQ(HelpTopicPath("C:\\Program Files\\Pelorin\\Pelorin.chm", "login.html"),
              "C:\\Program Files\\Pelorin\\Pelorin.chm::/login.html");
}


// The policy's values as stored: missing names read as nothing.
class StoredPolicy {
public:
    // The transparent comparator lets find take the string_view given by ReadPolicy without
    // building a std::string.
    std::map<std::string, std::int32_t, std::less<>> numbers;
    PasswordPolicy Read() const {
        // A name that is absent answers nullopt, so ReadPolicy falls back to that value's default.
        return ReadPolicy([this](std::string_view name) -> std::optional<std::int32_t> {
            const auto found = numbers.find(name);
            if (found == numbers.end()) return std::nullopt;
            return found->second;
        });
    }
};

// Empty storage must read as the policy switched off with a minimum length of 10; the changed
// policy is then written through PolicyValues and read back.
TEST(PasswordPolicySettingsTest, NothingStoredIsThePolicyOffAndWrittenValuesReadBack) {
    EXPECT_EQ(policy_settings::kPolicyKey, "PasswordPolicy");
    const PasswordPolicy off = StoredPolicy().Read();
    EXPECT_FALSE(off.enabled);
    EXPECT_EQ(off.minLength, 10u);

    PasswordPolicy changed;
    changed.enabled = true;
    // The expected map below pins kMaxPolicyLength at 64.
    changed.minLength = kMaxPolicyLength;
    changed.needsLower = false;
    changed.needsSymbol = true;
    changed.refusesAccountName = false;
    StoredPolicy stored;
    // Every value PolicyValues yields goes into the map under its name, so the comparison below
    // also catches a name that is missing or extra.
    for (const PolicyValue& value : PolicyValues(changed)) {
        stored.numbers[std::string(value.name)] = value.number;
    }
    // The names are a file format: an installer or a script may set them.
    const std::map<std::string, std::int32_t, std::less<>> expected = {
        {"Enabled", 1}, {"MinLength", 64}, {"Lower", 0},         {"Upper", 1},
        {"Digit", 1},   {"Symbol", 1},     {"NoAccountName", 0},
    };
    // Booleans are stored as 0 or 1, and the upper-case and digit rules, left at their defaults,
    // are written as 1.
    EXPECT_EQ(stored.numbers, expected);
    const PasswordPolicy read = stored.Read();
    EXPECT_TRUE(read.enabled);
    EXPECT_EQ(read.minLength, kMaxPolicyLength);
    EXPECT_FALSE(read.needsLower);
    EXPECT_TRUE(read.needsUpper);
    EXPECT_TRUE(read.needsDigit);
    EXPECT_TRUE(read.needsSymbol);
    EXPECT_FALSE(read.refusesAccountName);
}

// Each case stores one value into an empty map, so every other value reads as its default; the
// case names the value and lists what minLength, enabled and needsUpper must read as.
TEST(PasswordPolicySettingsTest, AValueOutOfItsBoundsReadsAsItsDefault) {
    struct Case {
        const char* name;
        std::int32_t stored;
        std::size_t minLength;  // as read
        bool enabled;
        bool needsUpper;
    };
    // MinLength is accepted only from 1 to 64, so 0, 65, -1 and INT32_MIN read as 10; a boolean
    // accepts only 0 or 1, so Enabled at 2 or -1 stays false and Upper at 7 stays true.
    const Case cases[] = {
        {"MinLength", 1, 1, false, true},
        {"MinLength", 64, 64, false, true},
        {"MinLength", 0, 10, false, true},
        {"MinLength", 65, 10, false, true},
        {"MinLength", -1, 10, false, true},
        {"MinLength", INT32_MIN, 10, false, true},
        {"Enabled", 1, 10, true, true},
        {"Enabled", 2, 10, false, true},
        {"Enabled", -1, 10, false, true},
        {"Upper", 0, 10, false, false},
        {"Upper", 7, 10, false, true},
    };
    for (const Case& c : cases) {
        // A fresh StoredPolicy for each case keeps one case's value from leaking into the next.
        StoredPolicy stored;
        stored.numbers[c.name] = c.stored;
        const PasswordPolicy read = stored.Read();
        EXPECT_EQ(read.minLength, c.minLength) << c.name << "=" << c.stored;
        EXPECT_EQ(read.enabled, c.enabled) << c.name << "=" << c.stored;
        EXPECT_EQ(read.needsUpper, c.needsUpper) << c.name << "=" << c.stored;
    }
}

}  // namespace
}  // namespace pelorin
