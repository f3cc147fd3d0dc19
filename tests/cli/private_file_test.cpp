// The file generated passwords go to: readable by its owner alone, never an existing file.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <fstream>
#include <random>
#include <string>

#include "accounts/locked_file.h"
#include "accounts/private_file.h"

#ifdef _WIN32
#include <windows.h>
#include <aclapi.h>
#include <sddl.h>
#else
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace pelorin::admin {
namespace {

using Opening = PrivateFile::Opening;

// Fixture that gives each test its own scratch folder under the system temp directory, with a
// random number in its name so that parallel test processes do not share one; TearDown removes the
// folder and everything a test left in it, links and FIFOs included.
class PrivateFileTest : public ::testing::Test {
protected:
    void SetUp() override {
        folder = std::filesystem::temp_directory_path() /
                 ("pelorin-private-" + std::to_string(std::random_device{}()));
        std::filesystem::create_directories(folder);
    }
    void TearDown() override { std::filesystem::remove_all(folder); }
    std::string PathOf(const std::string& name) const { return (folder / name).string(); }
    // Reads the whole file in binary mode, so the "\r\n" line ends are compared byte for byte; a
    // path that cannot be opened yields an empty string, not an error.
    static std::string Content(const std::string& path) {
        std::ifstream in(path, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }

    std::filesystem::path folder;
};

// Covers the kCreateNew path end to end: content, owner-only access, refusal through a symlink and
// onto an existing file, and kAppendExisting adding to the same file but never creating a missing
// one.
TEST_F(PrivateFileTest, ANewFileIsTheOwnersAloneAndNeverReplacesOne) {
    const std::string path = PathOf("generated.csv");
    std::string reason;
    FileProblem problem;
    {
        // The inner block destroys the PrivateFile before Content reads the file back, so the
        // check sees the file after it was closed.
        std::unique_ptr<PrivateFile> file = PrivateFile::Open(path, Opening::kCreateNew, problem);
        ASSERT_TRUE(file) << problem.detail;
        ASSERT_TRUE(file->Append("account,password\r\n", reason)) << reason;
    }
    EXPECT_EQ(Content(path), "account,password\r\n");
#ifdef _WIN32
    PACL dacl = nullptr;
    PSECURITY_DESCRIPTOR descriptor = nullptr;
    ASSERT_EQ(::GetNamedSecurityInfoA(path.c_str(), SE_FILE_OBJECT, DACL_SECURITY_INFORMATION,
                                      nullptr, nullptr, &dacl, nullptr, &descriptor),
              static_cast<DWORD>(ERROR_SUCCESS));
    ASSERT_NE(dacl, nullptr);
    HANDLE token = nullptr;
    ASSERT_TRUE(::OpenProcessToken(::GetCurrentProcess(), TOKEN_QUERY, &token));
    // The 256-byte buffer holds the TOKEN_USER and the SID it points into; if it were too small,
    // GetTokenInformation would fail and the assertion would stop the test.
    unsigned char user[256];
    DWORD size = 0;
    ASSERT_TRUE(::GetTokenInformation(token, TokenUser, user, sizeof user, &size));
    ::CloseHandle(token);
    PSID self = reinterpret_cast<TOKEN_USER*>(user)->User.Sid;
    // Windows keeps the one entry given; Wine shows the Unix mode 0600 it made of it as the
    // user and SYSTEM. No one else, in either.
    unsigned char systemSid[SECURITY_MAX_SID_SIZE];
    DWORD systemSize = sizeof systemSid;
    ASSERT_TRUE(::CreateWellKnownSid(WinLocalSystemSid, nullptr, systemSid, &systemSize));
    bool userGranted = false;
    // Every access-allowed entry must name either the current user or SYSTEM, and at least one
    // must name the user; entries of other types, such as denials, grant nothing and are skipped.
    for (DWORD i = 0; i < dacl->AceCount; ++i) {
        void* ace = nullptr;
        ASSERT_TRUE(::GetAce(dacl, i, &ace));
        auto* entry = static_cast<ACCESS_ALLOWED_ACE*>(ace);
        if (entry->Header.AceType != ACCESS_ALLOWED_ACE_TYPE) continue;
        const bool isUser = ::EqualSid(&entry->SidStart, self);
        userGranted = userGranted || isUser;
        EXPECT_TRUE(isUser || ::EqualSid(&entry->SidStart, systemSid)) << "entry " << i;
    }
    EXPECT_TRUE(userGranted);
    ::LocalFree(descriptor);
#else
    struct stat status {};
    ASSERT_EQ(::stat(path.c_str(), &status), 0);
    // Masking with 0777 drops the file-type and special bits, so only read and write for the owner
    // may remain.
    EXPECT_EQ(status.st_mode & 0777, 0600u);
    // Not through a link either: the link's target would get the passwords.
    const std::string link = PathOf("link.csv");
    // The link's target does not exist yet, so the check after the refused open shows that Open
    // created nothing through the link.
    ASSERT_EQ(::symlink(PathOf("target.csv").c_str(), link.c_str()), 0);
    EXPECT_FALSE(PrivateFile::Open(link, Opening::kCreateNew, problem));
    EXPECT_FALSE(std::filesystem::exists(PathOf("target.csv")));
#endif
    // Opening an existing name with kCreateNew must fail with a reason, and the earlier content
    // must be left untouched.
    EXPECT_FALSE(PrivateFile::Open(path, Opening::kCreateNew, problem));
    EXPECT_FALSE(problem.detail.empty());
    EXPECT_EQ(Content(path), "account,password\r\n");

    // A resumed run adds to it.
    {
        std::unique_ptr<PrivateFile> again =
            PrivateFile::Open(path, Opening::kAppendExisting, problem);
        ASSERT_TRUE(again) << problem.detail;
        ASSERT_TRUE(again->Append("a,b\r\n", reason));
    }
    EXPECT_EQ(Content(path), "account,password\r\na,b\r\n");
    // kAppendExisting on a name that does not exist fails rather than creating the file.
    EXPECT_FALSE(PrivateFile::Open(PathOf("missing.csv"), Opening::kAppendExisting, problem));
}

// A resumed run adds to the file of its first run only while no one else can get at it.
TEST_F(PrivateFileTest, AnExistingFileOthersCanGetAtIsRefusedWithTheReason) {
    const std::string path = PathOf("earlier.csv");
    FileProblem problem;
    // The returned PrivateFile is a temporary and is destroyed at once, closing the new owner-only
    // file before its permissions are changed below.
    ASSERT_TRUE(PrivateFile::Open(path, Opening::kCreateNew, problem)) << problem.detail;
#ifdef _WIN32
    // Everyone granted reading besides the user: the kind of entry an inherited DACL brings.
    PSECURITY_DESCRIPTOR descriptor = nullptr;
    ASSERT_TRUE(::ConvertStringSecurityDescriptorToSecurityDescriptorW(
        L"D:P(A;;FA;;;OW)(A;;FR;;;WD)", SDDL_REVISION_1, &descriptor, nullptr));
    PACL dacl = nullptr;
    BOOL present = FALSE, defaulted = FALSE;
    ASSERT_TRUE(::GetSecurityDescriptorDacl(descriptor, &present, &dacl, &defaulted));
    std::wstring widePath = (folder / "earlier.csv").wstring();
    // PROTECTED_DACL_SECURITY_INFORMATION keeps entries inherited from the folder out, so the file
    // carries exactly the two entries built above.
    ASSERT_EQ(
        ::SetNamedSecurityInfoW(widePath.data(), SE_FILE_OBJECT,
                                DACL_SECURITY_INFORMATION | PROTECTED_DACL_SECURITY_INFORMATION,
                                nullptr, nullptr, dacl, nullptr),
        static_cast<DWORD>(ERROR_SUCCESS));
    ::LocalFree(descriptor);
    EXPECT_FALSE(PrivateFile::Open(path, Opening::kAppendExisting, problem));
    EXPECT_EQ(problem.refusal, FileRefusal::kGrantedToOthers);
    EXPECT_FALSE(problem.detail.empty());
#else
    // make prepares the file system and returns the path to open; detail is compared verbatim,
    // holding the refused mode in octal for kOpenMode and empty for the other refusals.
    struct Case {
        const char* name;
        std::function<std::string()> make;  // the path to open
        FileRefusal refusal;
        std::string detail;
    };
    // The cases run in order on the same file: the link case first sets 0600 again, so the link
    // itself is the only reason left to refuse it.
    const Case cases[] = {
        {"readable by others",
         [&] {
             ::chmod(path.c_str(), 0644);
             return path;
         },
         FileRefusal::kOpenMode, "0644"},
        {"writable by the group",
         [&] {
             ::chmod(path.c_str(), 0620);
             return path;
         },
         FileRefusal::kOpenMode, "0620"},
        {"a link to the private file",
         [&] {
             ::chmod(path.c_str(), 0600);
             ::symlink(path.c_str(), PathOf("link.csv").c_str());
             return PathOf("link.csv");
         },
         FileRefusal::kLink, ""},
        {"a FIFO",
         [&] {
             ::mkfifo(PathOf("fifo").c_str(), 0600);
             return PathOf("fifo");
         },
         FileRefusal::kNotRegular, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Reset so that a detail from the previous case cannot satisfy this case's expectation, in
        // particular the empty detail expected for the link and the FIFO.
        problem = {};
        EXPECT_FALSE(PrivateFile::Open(c.make(), Opening::kAppendExisting, problem));
        EXPECT_EQ(problem.refusal, c.refusal);
        EXPECT_EQ(problem.detail, c.detail);
    }
    // Made private again, it is added to.
    ::chmod(path.c_str(), 0600);
    // After the chmod back to 0600 the same path is accepted again, so the refusals above came
    // from the modes alone.
    EXPECT_TRUE(PrivateFile::Open(path, Opening::kAppendExisting, problem)) << problem.detail;
#endif
}

// One run at a time: the file of generated passwords and the result file are each held by the
// run that opened them until it closes them, and read through that handle.
TEST_F(PrivateFileTest, ASecondOpeningIsRefusedWhileTheFirstHoldsTheFile) {
    const std::string generated = PathOf("generated.csv");
    const std::string result = PathOf("result.csv");
    FileProblem problem;
    std::string reason;
    {
        std::unique_ptr<PrivateFile> first =
            PrivateFile::Open(generated, Opening::kCreateNew, problem);
        ASSERT_TRUE(first) << problem.detail;
        ASSERT_TRUE(first->Append("account,password\r\n", reason)) << reason;
        // While first is open, a second opening of the same path, even in append mode, is refused
        // as kInUse rather than allowed to interleave writes.
        EXPECT_FALSE(PrivateFile::Open(generated, Opening::kAppendExisting, problem));
        EXPECT_EQ(problem.refusal, FileRefusal::kInUse);

        std::unique_ptr<LockedFile> held = LockedFile::Open(result, problem);
        ASSERT_TRUE(held) << problem.detail;
        ASSERT_TRUE(held->Append("row,account,outcome,server_line\r\n", reason)) << reason;
        // Cleared so the kInUse checked next comes from the LockedFile refusal, not from the
        // earlier PrivateFile one.
        problem = {};
        EXPECT_FALSE(LockedFile::Open(result, problem));
        EXPECT_EQ(problem.refusal, FileRefusal::kInUse);
        // Others may still read the result file while a run holds it.
        EXPECT_EQ(Content(result), "row,account,outcome,server_line\r\n");

        std::string read;
        // ReadAll reads through the handle that holds the file; with a 1024-byte limit the whole
        // 18-byte text "account,password\r\n" fits.
        ASSERT_EQ(first->ReadAll(1024, read, reason), FileRead::kRead) << reason;
        EXPECT_EQ(read, "account,password\r\n");
        // A limit of 4 bytes is below the file's 18, so the read is refused as kTooLarge instead
        // of returning a cut-off text.
        EXPECT_EQ(first->ReadAll(4, read, reason), FileRead::kTooLarge);
        ASSERT_TRUE(first->Append("a,b\r\n", reason)) << reason;
        // After appending "a,b\r\n" the read returns all 23 bytes from the start, so ReadAll does
        // not begin at the position the last Append left.
        ASSERT_EQ(first->ReadAll(1024, read, reason), FileRead::kRead) << reason;
        EXPECT_EQ(read, "account,password\r\na,b\r\n");
    }
    // Closed, they are free for the next run.
    EXPECT_TRUE(PrivateFile::Open(generated, Opening::kAppendExisting, problem)) << problem.detail;
    std::unique_ptr<LockedFile> again = LockedFile::Open(result, problem);
    ASSERT_TRUE(again) << problem.detail;
    std::string read;
    ASSERT_EQ(again->ReadAll(1024, read, reason), FileRead::kRead) << reason;
    EXPECT_EQ(read, "row,account,outcome,server_line\r\n");
}

}  // namespace
}  // namespace pelorin::admin
