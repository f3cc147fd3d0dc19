// The file generated passwords go to: readable by its owner alone, never an existing file.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <random>
#include <string>

#include "accounts/private_file.h"

#ifdef _WIN32
#include <windows.h>
#include <aclapi.h>
#else
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace pelorin::admin {
namespace {

using Opening = PrivateFile::Opening;

class PrivateFileTest : public ::testing::Test {
protected:
    void SetUp() override {
        folder = std::filesystem::temp_directory_path() /
                 ("pelorin-private-" + std::to_string(std::random_device{}()));
        std::filesystem::create_directories(folder);
    }
    void TearDown() override { std::filesystem::remove_all(folder); }
    std::string PathOf(const std::string& name) const { return (folder / name).string(); }
    static std::string Content(const std::string& path) {
        std::ifstream in(path, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }

    std::filesystem::path folder;
};

TEST_F(PrivateFileTest, ANewFileIsTheOwnersAloneAndNeverReplacesOne) {
    const std::string path = PathOf("generated.csv");
    std::string reason;
    {
        std::unique_ptr<PrivateFile> file = PrivateFile::Open(path, Opening::kCreateNew, reason);
        ASSERT_TRUE(file) << reason;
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
    EXPECT_EQ(status.st_mode & 0777, 0600u);
    // Not through a link either: the link's target would get the passwords.
    const std::string link = PathOf("link.csv");
    ASSERT_EQ(::symlink(PathOf("target.csv").c_str(), link.c_str()), 0);
    EXPECT_FALSE(PrivateFile::Open(link, Opening::kCreateNew, reason));
    EXPECT_FALSE(std::filesystem::exists(PathOf("target.csv")));
#endif
    EXPECT_FALSE(PrivateFile::Open(path, Opening::kCreateNew, reason));
    EXPECT_FALSE(reason.empty());
    EXPECT_EQ(Content(path), "account,password\r\n");

    // A resumed run adds to it.
    {
        std::unique_ptr<PrivateFile> again =
            PrivateFile::Open(path, Opening::kAppendExisting, reason);
        ASSERT_TRUE(again) << reason;
        ASSERT_TRUE(again->Append("a,b\r\n", reason));
    }
    EXPECT_EQ(Content(path), "account,password\r\na,b\r\n");
    EXPECT_FALSE(PrivateFile::Open(PathOf("missing.csv"), Opening::kAppendExisting, reason));
}

#ifndef _WIN32
TEST_F(PrivateFileTest, AFileOthersCanReadIsNotAddedTo) {
    const std::string path = PathOf("open.csv");
    std::ofstream(path) << "account,password\n";
    ASSERT_EQ(::chmod(path.c_str(), 0644), 0);
    std::string reason;
    EXPECT_FALSE(PrivateFile::Open(path, Opening::kAppendExisting, reason));
    EXPECT_NE(reason.find("not private"), std::string::npos) << reason;
}
#endif

}  // namespace
}  // namespace pelorin::admin
