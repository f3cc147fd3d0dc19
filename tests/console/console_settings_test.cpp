#include "console/console_settings.h"
#include "console/help_path.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace pelorin {
namespace {

TEST(ConsoleSettingsTest, MissingValuesReadAsTheirDefaults) {
    const ConsoleSettings first;
    EXPECT_EQ(first.serverAddress, "");
    EXPECT_EQ(first.monitorInterval, 120);
    EXPECT_EQ(first.startInTray, 0);
    EXPECT_EQ(first.launchOnStartup, 0);
    EXPECT_EQ(settings::kVersionWrittenAtExit, 1);
}

TEST(ConsoleSettingsTest, ValueNamesAreTheStoredOnes) {
    // Other installations read these values: the names are a file format, not a detail.
    EXPECT_EQ(settings::kServerAddress, "SMTP");
    EXPECT_EQ(settings::kMonitorInterval, "Interval");
    EXPECT_EQ(settings::kStartInTray, "StartInTray");
    EXPECT_EQ(settings::kLaunchOnStartup, "LaunchOnStartup");
    EXPECT_EQ(settings::kVersion, "Version");
}

TEST(ConsoleSettingsTest, KeyPathEndsInTheProgramsBaseName) {
    EXPECT_EQ(SettingsKeyPath(settings::kCompanyName,
                              ProgramBaseName("C:\\Program Files\\Pelorin\\Pelorin.exe")),
              "Software\\Brenvale, Inc.\\Pelorin\\Settings");
}

TEST(ConsoleSettingsTest, SingleInstanceNameFollowsTheSettingsKey) {
    const std::string pelorin = SingleInstanceName("Software\\Brenvale, Inc.\\Pelorin\\Settings");
    EXPECT_EQ(pelorin, "Pelorin.Console:software/brenvale, inc./pelorin/settings");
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
    const std::vector<Case> cases = {
        {"C:\\Tools\\Console\\", "C:\\Tools\\Console\\Pelorin.chm"},
        {"C:\\", "C:\\Pelorin.chm"},
        {"C:\\Tools\\\\", "C:\\Tools\\Pelorin.chm"},
        {"", "\\Pelorin.chm"},
    };
    for (const Case& c : cases) EXPECT_EQ(HelpFilePath(c.directory), c.help) << c.directory;
}

}  // namespace
}  // namespace pelorin
