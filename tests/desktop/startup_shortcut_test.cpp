#include "desktop/startup_shortcut_win32.h"
#include "win/text.h"

#include <gtest/gtest.h>

#include <windows.h>
#include <objbase.h>
#include <shlobj.h>
#include <shobjidl.h>

#include <optional>
#include <string>

namespace pelorin {
namespace {

// Asks the shell directly, giving the reference the code under test must agree with; a failed call
// leaves the zeroed buffer, read as an empty path, and fails the calling test.
std::wstring ProgramsFolder() {
    wchar_t buffer[MAX_PATH] = {};
    EXPECT_TRUE(SUCCEEDED(::SHGetFolderPathW(nullptr, CSIDL_PROGRAMS, nullptr, 0, buffer)));
    return buffer;
}

bool Exists(const std::wstring& path) {
    // Any attributes at all mean the path exists, file or folder alike.
    return ::GetFileAttributesW(path.c_str()) != INVALID_FILE_ATTRIBUTES;
}

struct LinkContents {
    std::wstring target;
    std::wstring description;
};

// Reads a .lnk back through the shell's own link object.
std::optional<LinkContents> ReadLink(const std::wstring& path) {
    IShellLinkW* link = nullptr;
    if (FAILED(::CoCreateInstance(CLSID_ShellLink, nullptr, CLSCTX_INPROC_SERVER, IID_IShellLinkW,
                                  reinterpret_cast<void**>(&link)))) {
        return std::nullopt;
    }
    // Stays empty unless Load succeeds, so a missing or unreadable file reads as nullopt; every
    // interface obtained is released on each path out.
    std::optional<LinkContents> contents;
    IPersistFile* file = nullptr;
    if (SUCCEEDED(link->QueryInterface(IID_IPersistFile, reinterpret_cast<void**>(&file)))) {
        if (SUCCEEDED(file->Load(path.c_str(), STGM_READ))) {
            wchar_t target[MAX_PATH] = {};
            wchar_t description[MAX_PATH] = {};
            // A failing GetPath or GetDescription leaves its zeroed buffer, read as an empty
            // string.
            link->GetPath(target, MAX_PATH, nullptr, 0);
            link->GetDescription(description, MAX_PATH);
            contents = LinkContents{target, description};
        }
        file->Release();
    }
    link->Release();
    return contents;
}

class StartupShortcutTest : public ::testing::Test {
protected:
    void SetUp() override {
        ::CoInitialize(nullptr);
        // A subfolder of our own per test, so parallel tests never share a file.
        subfolder = "PelorinTest-" + std::to_string(::GetCurrentProcessId());
        // The narrow subfolder name goes to the code under test and the wide full path to the
        // checks, so both name the same directory.
        folder = ProgramsFolder() + L"\\" + win::Widen(subfolder);
    }
    void TearDown() override {
        // Only .lnk files are deleted before RemoveDirectoryW, which removes only an empty folder;
        // failures are ignored, so a folder never created is fine. CoUninitialize pairs with
        // SetUp's CoInitialize.
        WIN32_FIND_DATAW found{};
        const HANDLE search = ::FindFirstFileW((folder + L"\\*.lnk").c_str(), &found);
        if (search != INVALID_HANDLE_VALUE) {
            do {
                ::DeleteFileW((folder + L"\\" + found.cFileName).c_str());
            } while (::FindNextFileW(search, &found));
            ::FindClose(search);
        }
        ::RemoveDirectoryW(folder.c_str());
        ::CoUninitialize();
    }

    std::string subfolder;
    std::wstring folder;
};

TEST_F(StartupShortcutTest, FolderFunctionComesFromTheKeptLibrary) {
    // The lookup must give the same pointer on every call. That pointer must be SHGetFolderPathW
    // of SHFolder.dll, and the library must still be loaded in the process afterwards.
    const FolderPathFunction first = FindFolderPathFunction();
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(FindFolderPathFunction(), first);
    const HMODULE library = ::GetModuleHandleW(L"SHFolder.dll");
    ASSERT_NE(library, nullptr);
    EXPECT_EQ(reinterpret_cast<void*>(first),
              reinterpret_cast<void*>(::GetProcAddress(library, "SHGetFolderPathW")));
    wchar_t buffer[MAX_PATH] = {};
    EXPECT_TRUE(SUCCEEDED(first(nullptr, CSIDL_PROGRAMS, nullptr, 0, buffer)));
    EXPECT_EQ(std::wstring(buffer), ProgramsFolder());
}

TEST_F(StartupShortcutTest, CreateWritesTheLinkAndItsMissingFolder) {
    // The subfolder does not exist beforehand, so this also checks that CreateShortcut makes it.
    ASSERT_FALSE(Exists(folder));
    EXPECT_TRUE(SUCCEEDED(CreateShortcut("C:\\windows\\notepad.exe", "Pelorin", subfolder)));
    const std::wstring path = folder + L"\\Pelorin.lnk";
    ASSERT_TRUE(Exists(path));
    const std::optional<LinkContents> link = ReadLink(path);
    ASSERT_TRUE(link.has_value());
    EXPECT_EQ(link->target, L"C:\\windows\\notepad.exe");
    EXPECT_EQ(link->description, L"Pelorin");
}

TEST_F(StartupShortcutTest, CreateOverwritesAnExistingLink) {
    ASSERT_TRUE(SUCCEEDED(CreateShortcut("C:\\windows\\notepad.exe", "Pelorin", subfolder)));
    // A second create under the same name replaces the link's target rather than failing.
    ASSERT_TRUE(SUCCEEDED(CreateShortcut("C:\\windows\\regedit.exe", "Pelorin", subfolder)));
    const std::optional<LinkContents> link = ReadLink(folder + L"\\Pelorin.lnk");
    ASSERT_TRUE(link.has_value());
    EXPECT_EQ(link->target, L"C:\\windows\\regedit.exe");
}

TEST_F(StartupShortcutTest, NamesReachTheShellAsUnicode) {
    // The UTF-8 name must reach the shell converted, both as the file name and as the description.
    ASSERT_TRUE(SUCCEEDED(CreateShortcut("C:\\windows\\notepad.exe", "郵件監控", subfolder)));
    const std::wstring path = folder + L"\\郵件監控.lnk";
    ASSERT_TRUE(Exists(path));
    const std::optional<LinkContents> link = ReadLink(path);
    ASSERT_TRUE(link.has_value());
    EXPECT_EQ(link->description, L"郵件監控");
}

TEST_F(StartupShortcutTest, DeleteRemovesTheLinkAndKeepsTheFolder) {
    ASSERT_TRUE(SUCCEEDED(CreateShortcut("C:\\windows\\notepad.exe", "Pelorin", subfolder)));
    DeleteShortcut("Pelorin", subfolder);
    EXPECT_FALSE(Exists(folder + L"\\Pelorin.lnk"));
    EXPECT_TRUE(Exists(folder));
    DeleteShortcut("Pelorin", subfolder);  // nothing left to delete: no error either
    EXPECT_TRUE(Exists(folder));
}

TEST_F(StartupShortcutTest, PathBeyondTheLimitIsRefusedNotCut) {
    // Folder, backslash, name, ".lnk" and the terminator: a name one unit longer than the
    // room left makes the path one unit too long.
    const size_t used = folder.size() + 1 + 4 + 1;
    ASSERT_LT(used, static_cast<size_t>(MAX_PATH));
    const std::string tooLong(MAX_PATH - used + 1, 'n');
    const HRESULT result = CreateShortcut("C:\\windows\\notepad.exe", tooLong, subfolder);
    EXPECT_TRUE(FAILED(result));
    EXPECT_FALSE(Exists(folder)) << "refused before anything was written";

    // One unit shorter fits exactly and is written.
    const std::string fits(tooLong.size() - 1, 'n');
    EXPECT_TRUE(SUCCEEDED(CreateShortcut("C:\\windows\\notepad.exe", fits, subfolder)));
    EXPECT_TRUE(Exists(folder + L"\\" + win::Widen(fits) + L".lnk"));
    DeleteShortcut(tooLong, subfolder);  // refused as well: the fitting link stays
    EXPECT_TRUE(Exists(folder + L"\\" + win::Widen(fits) + L".lnk"));
}

TEST(ModuleDirectoryTest, IsTheProgramsOwnFolderWithItsBackslash) {
    wchar_t path[MAX_PATH] = {};
    ::GetModuleFileNameW(nullptr, path, MAX_PATH);
    std::wstring expected(path);
    // The expected value cuts the module file name just after its last backslash, keeping that
    // backslash.
    expected.resize(expected.find_last_of(L'\\') + 1);
    EXPECT_EQ(GetModuleDirectory(), win::Narrow(expected));
}

TEST(ModuleDirectoryTest, AtADriveRootIsTheDriveAndOneBackslash) {
    // Run a copy of the probe from the root of drive C: and read what it prints.
    wchar_t self[MAX_PATH] = {};
    ::GetModuleFileNameW(nullptr, self, MAX_PATH);
    std::wstring probe(self);
    probe.resize(probe.find_last_of(L'\\') + 1);
    probe += L"module_directory_probe.exe";
    const std::wstring copy =
        L"C:\\pelorin-probe-" + std::to_wstring(::GetCurrentProcessId()) + L".exe";
    // FALSE lets the copy overwrite a leftover file of the same name.
    ASSERT_TRUE(::CopyFileW(probe.c_str(), copy.c_str(), FALSE)) << win::Narrow(probe);

    // The pipe is created inheritable so the child can write to it; the read end is then made
    // non-inheritable, so only the test holds it.
    SECURITY_ATTRIBUTES inherit{sizeof(inherit), nullptr, TRUE};
    HANDLE readEnd = nullptr;
    HANDLE writeEnd = nullptr;
    ASSERT_TRUE(::CreatePipe(&readEnd, &writeEnd, &inherit, 0));
    ::SetHandleInformation(readEnd, HANDLE_FLAG_INHERIT, 0);
    STARTUPINFOW startup{};
    startup.cb = sizeof(startup);
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdOutput = writeEnd;
    startup.hStdError = writeEnd;
    startup.hStdInput = ::GetStdHandle(STD_INPUT_HANDLE);
    PROCESS_INFORMATION process{};
    std::wstring commandLine = L"\"" + copy + L"\"";
    const BOOL started = ::CreateProcessW(copy.c_str(), commandLine.data(), nullptr, nullptr, TRUE,
                                          0, nullptr, L"C:\\", &startup, &process);
    ::CloseHandle(writeEnd);
    // The parent's write end is closed just before this, so ReadFile reports the end of the pipe
    // once the child exits instead of blocking.
    std::string printed;
    if (started) {
        char buffer[512];
        DWORD got = 0;
        while (::ReadFile(readEnd, buffer, sizeof(buffer), &got, nullptr) && got > 0) {
            printed.append(buffer, got);
        }
        ::WaitForSingleObject(process.hProcess, 10000);
        ::CloseHandle(process.hThread);
        ::CloseHandle(process.hProcess);
    }
    ::CloseHandle(readEnd);
    ::DeleteFileW(copy.c_str());
    // Asserted only after the copy is deleted and the handles are closed, so a failed start leaves
    // nothing behind.
    ASSERT_TRUE(started);
    EXPECT_EQ(printed, "C:\\");
}

}  // namespace
}  // namespace pelorin
