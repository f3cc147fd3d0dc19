// The shipped packages in dist/ (scripts/package.sh makes them): the x86_64 installer run
// silently under Wine, what it leaves behind, the installed programs, an update and an
// uninstall while the console runs; the listings of both ZIPs. 32-bit programs cannot run
// here, so the i686 packages are only looked at. The MSIs: msi_test.cpp.

#include "desktop/startup_shortcut_win32.h"
#include "dist_files.h"
#include "installation.h"
#include "resources/resource_ids.h"
#include "support/windows_child.h"
#include "win/handles.h"
#include "version/version.h"
#include "win/text.h"
#include "zip_listing.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <windows.h>

#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

namespace pelorin::testing {
namespace {

using ::testing::HasSubstr;
using ::testing::Optional;

// An installer or uninstaller run takes a few seconds under Wine; the bound only stops a hang.
constexpr DWORD kInstallerTimeoutMs = 60000;
// The uninstaller returns at once and finishes from a copy of itself (about 3 s here).
constexpr DWORD kUninstallFinishMs = 30000;
constexpr DWORD kConsoleTimeoutMs = 20000;


std::wstring Installer() {
    return DistFile(PackageName("x86_64") + "-setup.exe");
}

std::wstring Installed(const std::wstring& file) {
    return InstallFolder() + L"\\" + file;
}

std::optional<DWORD> InstallSilently() {
    return RunAndWait(L"\"" + Installer() + L"\" /S", kInstallerTimeoutMs);
}

bool UninstallFinished() {
    return !PathExists(InstallFolder()) && !KeyExists(kUninstallKey);
}

// The quiet uninstall command exactly as the uninstall entry gives it.
std::optional<DWORD> UninstallSilently() {
    const std::optional<std::wstring> command =
        RegistryText(kUninstallKey, L"QuietUninstallString");
    if (!command) return std::nullopt;
    return RunAndWait(*command, kInstallerTimeoutMs);
}

std::uintmax_t InstalledBytes() {
    std::uintmax_t total = 0;
    for (const auto& entry : std::filesystem::directory_iterator(InstallFolder()))
        total += entry.file_size();
    return total;
}

class PackageTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(PathExists(Installer()))
            << win::Narrow(Installer()) << " is missing: run scripts/package.sh first";
        RemoveEverything();
        ASSERT_FALSE(PathExists(InstallFolder()));
    }
    void TearDown() override { RemoveEverything(); }

    // A clean account: no installation, no settings, no start-up shortcut.
    static void RemoveEverything() {
        if (KeyExists(kUninstallKey)) {
            UninstallSilently();
            WaitUntil(&UninstallFinished, kUninstallFinishMs);
        }
        ::DeleteFileW(StartupLink().c_str());
        ::RegDeleteTreeW(HKEY_CURRENT_USER, kProgramKey);
        ::RegDeleteKeyW(HKEY_CURRENT_USER, kProgramKey);
    }
};

TEST_F(PackageTest, SilentInstallPutsTheFilesTheShortcutAndTheUninstallEntryInPlace) {
    ASSERT_THAT(InstallSilently(), Optional(0u));
    const std::wstring folder = InstallFolder();
    for (const std::wstring& file : kProgramFiles) {
        EXPECT_TRUE(PathExists(Installed(file))) << win::Narrow(file);
    }
    EXPECT_TRUE(PathExists(Installed(L"Uninstall.exe")));
    EXPECT_EQ(LinkTarget(StartMenuLink()), Installed(L"Pelorin.exe"));

    EXPECT_THAT(RegistryText(kUninstallKey, L"DisplayName"), Optional(std::wstring(L"Pelorin")));
    EXPECT_THAT(RegistryText(kUninstallKey, L"DisplayVersion"),
                Optional(std::wstring(L"" PELORIN_VERSION_TEXT)));
    EXPECT_THAT(RegistryText(kUninstallKey, L"Publisher"),
                Optional(std::wstring(L"Brenvale, Inc.")));
    EXPECT_THAT(RegistryText(kUninstallKey, L"DisplayIcon"),
                Optional(Installed(L"Pelorin.exe") + L",0"));
    EXPECT_THAT(RegistryText(kUninstallKey, L"InstallLocation"), Optional(folder));
    EXPECT_THAT(RegistryText(kUninstallKey, L"UninstallString"),
                Optional(L"\"" + Installed(L"Uninstall.exe") + L"\""));
    EXPECT_THAT(RegistryText(kUninstallKey, L"QuietUninstallString"),
                Optional(L"\"" + Installed(L"Uninstall.exe") + L"\" /S"));
    // Kilobytes of the installed files, the uninstaller among them.
    EXPECT_THAT(RegistryNumber(kUninstallKey, L"EstimatedSize"),
                Optional(static_cast<DWORD>(InstalledBytes() / 1024)));
    // The installer itself writes no settings: the console reads its defaults.
    EXPECT_FALSE(KeyExists(kSettingsKey));
}

// Without the declaration Windows stretches the wizard as a picture on a large scale.
void ExpectDpiAware(const std::wstring& program) {
    const auto manifest = ResourceBytes(program, RT_MANIFEST, MAKEINTRESOURCEW(1));
    ASSERT_TRUE(manifest) << win::Narrow(program);
    EXPECT_TRUE(std::regex_search(*manifest, std::regex("<dpiAware[^>]*>true</dpiAware>")))
        << win::Narrow(program) << ": " << *manifest;
}

// What the uninstaller declares and what setup and the entry name, read from their files.
TEST_F(PackageTest, UninstallerIsDpiAwareAndAllNameTheProductAsTheAboutBoxDoes) {
    ASSERT_THAT(InstallSilently(), Optional(0u));
    ExpectDpiAware(Installed(L"Uninstall.exe"));
    const std::wstring product = L"Pelorin " PELORIN_VERSION_TEXT;
    EXPECT_THAT(RegistryText(kUninstallKey, L"DisplayName"), Optional(std::wstring(L"Pelorin")));
    EXPECT_EQ(VersionText(Installer(), L"000004b0", L"ProductName"), L"Pelorin");
    EXPECT_EQ(VersionText(Installer(), L"000004b0", L"ProductVersion"),
              L"" PELORIN_VERSION_TEXT L".0");
    // The About box's own line, in the template of the installed console.
    const auto about =
        ResourceBytes(Installed(L"Pelorin.exe"), RT_DIALOG, MAKEINTRESOURCEW(IDD_ABOUT));
    ASSERT_TRUE(about);
    const std::wstring aboutText(reinterpret_cast<const wchar_t*>(about->data()),
                                 about->size() / sizeof(wchar_t));
    EXPECT_NE(aboutText.find(product + L'\0'), std::wstring::npos);
}

TEST_F(PackageTest, TheInstalledProgramsRun) {
    ASSERT_THAT(InstallSilently(), Optional(0u));

    RunningConsole console(Installed(L"Pelorin.exe"));
    const HWND window = console.WaitForWindow(kConsoleTimeoutMs);
    ASSERT_NE(window, nullptr);
    EXPECT_TRUE(::IsWindowVisible(window));
    ::PostMessageW(window, WM_CLOSE, 0, 0);
    EXPECT_THAT(console.WaitForExit(kConsoleTimeoutMs), Optional(0u));
    EXPECT_THAT(RegistryNumber(kSettingsKey, L"Version"), Optional(1u));

    const ChildOutput version =
        RunCapturingOutput(L"\"" + Installed(L"pelorin-admin.exe") + L"\" --version", 30000);
    EXPECT_EQ(version.exitCode, 0u);
    EXPECT_EQ(version.output, "pelorin-admin " PELORIN_VERSION_TEXT "\n");
    for (const wchar_t* program : {L"Pelorin.exe", L"pelorin-admin.exe"}) {
        EXPECT_EQ(FileVersionText(Installed(program)), L"" PELORIN_FILE_VERSION_TEXT)
            << win::Narrow(program);
    }
}

TEST_F(PackageTest,
       InstallingAgainClosesTheRunningConsoleAndItsDialogReplacesTheFilesKeepsSettings) {
    ASSERT_THAT(InstallSilently(), Optional(0u));
    const auto originalSize = std::filesystem::file_size(Installed(L"Pelorin.chm"));
    // An older help file and entry stand for an older version.
    std::ofstream(std::filesystem::path(Installed(L"Pelorin.chm")), std::ios::trunc) << "older";
    WriteRegistryText(kUninstallKey, L"DisplayVersion", L"3.9.0");
    WriteRegistryText(kSettingsKey, L"SMTP", L"127.0.0.1");

    RunningConsole console(Installed(L"Pelorin.exe"));
    const HWND window = console.WaitForWindow(kConsoleTimeoutMs);
    ASSERT_NE(window, nullptr);
    // The settings dialog open: a modal loop that would keep the console running.
    ::PostMessageW(window, WM_COMMAND, MAKEWPARAM(IDC_SETTINGS, BN_CLICKED), 0);
    ASSERT_TRUE(
        WaitUntil([] { return ::FindWindowW(L"#32770", L"設定") != nullptr; }, kConsoleTimeoutMs));
    ASSERT_THAT(InstallSilently(), Optional(0u));
    // Closed as by its close box, not killed: it wrote its exit mark.
    EXPECT_THAT(console.WaitForExit(0), Optional(0u));
    EXPECT_THAT(RegistryNumber(kSettingsKey, L"Version"), Optional(1u));
    // The dialog was cancelled, so it stored nothing: the four settings are as they were.
    EXPECT_FALSE(RegistryNumber(kSettingsKey, L"Interval"));

    EXPECT_EQ(std::filesystem::file_size(Installed(L"Pelorin.chm")), originalSize);
    EXPECT_THAT(RegistryText(kSettingsKey, L"SMTP"), Optional(std::wstring(L"127.0.0.1")));
    EXPECT_THAT(RegistryText(kUninstallKey, L"DisplayVersion"),
                Optional(std::wstring(L"" PELORIN_VERSION_TEXT)));
    RunningConsole again(Installed(L"Pelorin.exe"));
    EXPECT_NE(again.WaitForWindow(kConsoleTimeoutMs), nullptr);
}

TEST_F(PackageTest, SilentUninstallClosesTheConsoleRemovesEverythingAndKeepsTheSettings) {
    ASSERT_THAT(InstallSilently(), Optional(0u));
    // What the console's settings command leaves when the user chose to start with Windows.
    WriteRegistryText(kSettingsKey, L"SMTP", L"127.0.0.1");
    WriteRegistryNumber(kSettingsKey, L"LaunchOnStartup", 1);
    ASSERT_TRUE(
        SUCCEEDED(CreateShortcut(win::Narrow(Installed(L"Pelorin.exe")), "Pelorin", "Startup")));
    ASSERT_TRUE(PathExists(StartupLink()));

    RunningConsole console(Installed(L"Pelorin.exe"));
    ASSERT_NE(console.WaitForWindow(kConsoleTimeoutMs), nullptr);
    ASSERT_THAT(UninstallSilently(), Optional(0u));
    EXPECT_TRUE(WaitUntil(&UninstallFinished, kUninstallFinishMs));
    EXPECT_THAT(console.WaitForExit(0), Optional(0u));

    EXPECT_FALSE(PathExists(InstallFolder()));
    EXPECT_FALSE(PathExists(StartMenuLink()));
    EXPECT_FALSE(PathExists(StartupLink()));
    EXPECT_FALSE(KeyExists(kUninstallKey));
    EXPECT_THAT(RegistryText(kSettingsKey, L"SMTP"), Optional(std::wstring(L"127.0.0.1")));
    // The shortcut is gone, so the kept option no longer says it is there.
    EXPECT_THAT(RegistryNumber(kSettingsKey, L"LaunchOnStartup"), Optional(0u));
}

TEST(Packages, EachZipHoldsOneFolderWithTheProgramsHelpManualAndReadMe) {
    for (const std::string arch : {"x86_64", "i686"}) {
        const std::string top = PackageName(arch) + "/";
        const auto names = ZipEntryNames(DistFile(PackageName(arch) + ".zip"));
        ASSERT_TRUE(names) << arch << ": no readable ZIP (run scripts/package.sh first)";
        EXPECT_THAT(*names, ::testing::UnorderedElementsAre(
                                top + "Pelorin.exe", top + "Pelorin.chm", top + "pelorin-admin.exe",
                                top + "pelorin-admin.html", top + "README.txt"))
            << arch;
    }
}

// The setup wizard's pictures at the sizes its pages show them at 100 % and 200 %: a picture
// of another size is stretched, and setup picks the 200 % ones by the display's DPI.
TEST(Packages, SetupPicturesHaveTheSizesOfTheirPlaces) {
    struct Picture {
        const char* file;
        int width;
        int height;
    };
    const Picture pictures[] = {
        {"installer_wizard.bmp", 164, 314},
        {"installer_wizard_200.bmp", 328, 628},
        {"installer_header.bmp", 150, 57},
        {"installer_header_200.bmp", 300, 114},
    };
    for (const Picture& picture : pictures) {
        const std::wstring path =
            BuildMachinePath(std::string(PELORIN_ARTWORK_DIR) + "/" + picture.file);
        const win::Bitmap bitmap(static_cast<HBITMAP>(
            ::LoadImageW(nullptr, path.c_str(), IMAGE_BITMAP, 0, 0, LR_LOADFROMFILE)));
        ASSERT_TRUE(bitmap) << picture.file;
        BITMAP info = {};
        ASSERT_NE(::GetObjectW(bitmap.Get(), sizeof info, &info), 0) << picture.file;
        EXPECT_EQ(info.bmWidth, picture.width) << picture.file;
        EXPECT_EQ(info.bmHeight, picture.height) << picture.file;
    }
}

// The PE header's machine field: 0x8664 for x86_64, 0x14c for i386.
std::optional<unsigned> PeMachine(const std::wstring& path) {
    std::ifstream file(std::filesystem::path(path), std::ios::binary);
    char header[0x40] = {};
    if (!file.read(header, sizeof header) || header[0] != 'M' || header[1] != 'Z') return {};
    const auto peOffset = *reinterpret_cast<const std::uint32_t*>(header + 0x3C);
    char pe[6] = {};
    if (!file.seekg(peOffset).read(pe, sizeof pe) || std::string(pe, 4) != std::string("PE\0\0", 4))
        return {};
    return static_cast<unsigned char>(pe[4]) | static_cast<unsigned char>(pe[5]) << 8;
}

TEST(Packages, BothInstallersAreDpiAware) {
    for (const std::string arch : {"x86_64", "i686"}) {
        ExpectDpiAware(DistFile(PackageName(arch) + "-setup.exe"));
    }
}

TEST(Packages, TheInstallersAreThereForTheirMachineAndEveryPackageIsInTheChecksums) {
    EXPECT_THAT(PeMachine(DistFile(PackageName("x86_64") + "-setup.exe")), Optional(0x8664u));
    EXPECT_THAT(PeMachine(DistFile(PackageName("i686") + "-setup.exe")), Optional(0x14cu));

    std::ifstream sums(std::filesystem::path(DistFile("SHA256SUMS")));
    std::stringstream text;
    text << sums.rdbuf();
    for (const std::string arch : {"x86_64", "i686"}) {
        EXPECT_THAT(text.str(), HasSubstr("  " + PackageName(arch) + ".zip\n"));
        EXPECT_THAT(text.str(), HasSubstr("  " + PackageName(arch) + "-setup.exe\n"));
        EXPECT_THAT(text.str(), HasSubstr("  " + PackageName(arch) + ".msi\n"));
    }
}

}  // namespace
}  // namespace pelorin::testing
