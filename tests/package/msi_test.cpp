// The per-machine MSIs in dist/, installed and removed under Wine with msiexec and /qn, as
// Group Policy or Intune deploy them: what an install leaves, a clean removal, an upgrade from
// an older version (built beside this test with placeholder files) which then refuses to go
// back, and the i686 package taking the x86_64 one's place.

#include "dist_files.h"
#include "installation.h"
#include "support/windows_child.h"
#include "version/version.h"
#include "win/text.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <windows.h>

#include <msi.h>
#include <msiquery.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace pelorin::testing {
namespace {

using ::testing::Optional;
using ::testing::SizeIs;

// An install or removal takes about 2 s under Wine; the bound only stops a hang.
constexpr DWORD kMsiexecTimeoutMs = 60000;
// msiexec's exit code when the package refuses to install (ERROR_INSTALL_FAILURE).
constexpr DWORD kInstallFailure = 1603;

const std::string kPlaceholder = "Pelorin " PELORIN_OLDER_MSI_VERSION " placeholder\n";

std::wstring Msi(const std::string& arch) {
    return DistFile(PackageName(arch) + ".msi");
}

std::wstring OlderMsi() {
    return BuildMachinePath(PELORIN_OLDER_MSI);
}

// `msiexec ACTION "PACKAGE" /qn`: no window, no question.
std::optional<DWORD> Msiexec(const std::wstring& action, const std::wstring& package) {
    return RunAndWait(L"msiexec " + action + L" \"" + package + L"\" /qn", kMsiexecTimeoutMs);
}

// Every per-machine Pelorin entry, 64-bit ones first.
std::vector<KeyPath> PelorinEntries() {
    std::vector<KeyPath> entries = MachineUninstallEntries(kMachineUninstallKey, L"Pelorin");
    for (KeyPath& entry : MachineUninstallEntries(kMachineUninstallKey32, L"Pelorin"))
        entries.push_back(std::move(entry));
    return entries;
}

// An entry's key is named by the product code, which `msiexec /x` takes.
std::wstring ProductCode(const KeyPath& entry) {
    return entry.path.substr(entry.path.rfind(L'\\') + 1);
}

std::string FileText(const std::wstring& path) {
    std::ifstream file(std::filesystem::path(path), std::ios::binary);
    std::stringstream text;
    text << file.rdbuf();
    return text.str();
}

class MsiTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(PathExists(Msi("x86_64")))
            << win::Narrow(Msi("x86_64")) << " is missing: run scripts/package.sh first";
        RemoveEverything();
        ASSERT_THAT(PelorinEntries(), SizeIs(0));
    }
    void TearDown() override { RemoveEverything(); }

    static void RemoveEverything() {
        for (const KeyPath& entry : PelorinEntries())
            RunAndWait(L"msiexec /x " + ProductCode(entry) + L" /qn", kMsiexecTimeoutMs);
    }
};

TEST_F(MsiTest, SilentInstallPutsFilesShortcutAndEntryInPlaceAndSilentRemovalTakesThemAway) {
    ASSERT_THAT(Msiexec(L"/i", Msi("x86_64")), Optional(0u));
    const std::wstring folder = MachineInstallFolder(false);
    for (const std::wstring& file : kProgramFiles) {
        EXPECT_TRUE(PathExists(folder + L"\\" + file)) << win::Narrow(file);
    }
    EXPECT_EQ(LinkTarget(MachineStartMenuLink()), folder + L"\\Pelorin.exe");

    const std::vector<KeyPath> entries = PelorinEntries();
    ASSERT_THAT(entries, SizeIs(1));
    const KeyPath& entry = entries.front();
    EXPECT_EQ(entry.path, std::wstring(kMachineUninstallKey) + L"\\" + ProductCode(entry));
    EXPECT_THAT(RegistryText(entry, L"DisplayVersion"),
                Optional(std::wstring(L"" PELORIN_VERSION_TEXT)));
    EXPECT_THAT(RegistryText(entry, L"Publisher"), Optional(std::wstring(L"Brenvale, Inc.")));
    EXPECT_THAT(RegistryText(entry, L"InstallLocation"), Optional(folder + L"\\"));
    EXPECT_THAT(RegistryText(entry, L"UninstallString"),
                Optional(L"MsiExec.exe /X" + ProductCode(entry)));
    EXPECT_THAT(RegistryNumber(entry, L"NoModify"), Optional(1u));
    // Per machine: the per-user installer's entry is not made.
    EXPECT_FALSE(KeyExists(kUninstallKey));

    ASSERT_THAT(Msiexec(L"/x", Msi("x86_64")), Optional(0u));
    EXPECT_FALSE(PathExists(folder));
    EXPECT_FALSE(PathExists(MachineStartMenuLink()));
    EXPECT_THAT(PelorinEntries(), SizeIs(0));
}

TEST_F(MsiTest, InstallingOverAnOlderVersionReplacesItsFilesAndLeavesOneEntryThatItKeeps) {
    ASSERT_THAT(Msiexec(L"/i", OlderMsi()), Optional(0u));
    const std::wstring folder = MachineInstallFolder(false);
    ASSERT_EQ(FileText(folder + L"\\Pelorin.exe"), kPlaceholder);
    ASSERT_THAT(PelorinEntries(), SizeIs(1));

    ASSERT_THAT(Msiexec(L"/i", Msi("x86_64")), Optional(0u));
    const auto expectCurrentVersionInstalled = [&] {
        for (const std::wstring& file : kProgramFiles) {
            const std::string text = FileText(folder + L"\\" + file);
            EXPECT_FALSE(text.empty()) << win::Narrow(file);
            EXPECT_NE(text, kPlaceholder) << win::Narrow(file);
        }
        for (const wchar_t* program : {L"Pelorin.exe", L"pelorin-admin.exe"}) {
            EXPECT_EQ(FileVersionText(folder + L"\\" + program), L"" PELORIN_FILE_VERSION_TEXT)
                << win::Narrow(program);
        }
        EXPECT_EQ(LinkTarget(MachineStartMenuLink()), folder + L"\\Pelorin.exe");
        const std::vector<KeyPath> entries = PelorinEntries();
        ASSERT_THAT(entries, SizeIs(1));
        EXPECT_THAT(RegistryText(entries.front(), L"DisplayVersion"),
                    Optional(std::wstring(L"" PELORIN_VERSION_TEXT)));
    };
    expectCurrentVersionInstalled();

    // The older package, now older than what is installed, refuses and changes nothing.
    EXPECT_THAT(Msiexec(L"/i", OlderMsi()), Optional(kInstallFailure));
    expectCurrentVersionInstalled();
}

// Both packages are one product: the i686 one replaces the x86_64 one of the same version, so
// one shortcut and one entry remain. Its programs cannot run here, but msiexec installs it.
TEST_F(MsiTest, TheI686PackageGoesToTheX86ProgramFilesInPlaceOfTheX8664One) {
    ASSERT_THAT(Msiexec(L"/i", Msi("x86_64")), Optional(0u));
    ASSERT_THAT(Msiexec(L"/i", Msi("i686")), Optional(0u));
    const std::wstring folder = MachineInstallFolder(true);
    for (const std::wstring& file : kProgramFiles) {
        EXPECT_TRUE(PathExists(folder + L"\\" + file)) << win::Narrow(file);
    }
    EXPECT_FALSE(PathExists(MachineInstallFolder(false)));
    EXPECT_EQ(LinkTarget(MachineStartMenuLink()), folder + L"\\Pelorin.exe");
    const std::vector<KeyPath> entries = PelorinEntries();
    ASSERT_THAT(entries, SizeIs(1));
    EXPECT_EQ(entries.front().path,
              std::wstring(kMachineUninstallKey32) + L"\\" + ProductCode(entries.front()));
}

// The summary's platform decides where Windows Installer puts the files.
std::wstring MsiPlatform(const std::wstring& package) {
    MSIHANDLE summary = 0;
    if (::MsiGetSummaryInformationW(0, package.c_str(), 0, &summary) != ERROR_SUCCESS) return {};
    constexpr UINT kTemplate = 7;  // "Platform;Language"
    wchar_t text[64] = {};
    DWORD length = 64;
    UINT type = 0;
    const UINT read =
        ::MsiSummaryInfoGetPropertyW(summary, kTemplate, &type, nullptr, nullptr, text, &length);
    ::MsiCloseHandle(summary);
    if (read != ERROR_SUCCESS) return {};
    const std::wstring value = text;
    return value.substr(0, value.find(L';'));
}

TEST(Packages, EachMsiIsForItsMachine) {
    EXPECT_EQ(MsiPlatform(Msi("x86_64")), L"x64");
    EXPECT_EQ(MsiPlatform(Msi("i686")), L"Intel");
}

}  // namespace
}  // namespace pelorin::testing
