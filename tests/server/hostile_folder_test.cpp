// A data folder prepared by someone else: links planted in it, a folder of another user, a
// folder others may write. Nothing is followed, nothing outside the folder is touched.
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <grp.h>
#include <pwd.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <string>

#include "server/refserver_fixture.h"

namespace pelorin::testing {
namespace {

using ::testing::HasSubstr;
namespace fs = std::filesystem;

class HostileFolderTest : public RefServerTest {
protected:
    ProcessResult Run() { return RunOn(DataFolder()); }
    ProcessResult RunOn(const fs::path& data) {
        return RunRefServer(Work(), {"--listen", "127.0.0.1:0", "--data", data.string(),
                                     "--admin-password-file", PasswordFile().string()});
    }
    // A file outside the data folder that a link points at; it must keep its content.
    fs::path Victim() {
        const fs::path victim = Work() / "victim";
        if (!fs::exists(victim)) WriteFile(victim, "precious\n");
        return victim;
    }
    static void WriteFile(const fs::path& path, const std::string& content) {
        std::ofstream(path, std::ios::binary) << content;
    }
};

TEST_F(HostileFolderTest, AFolderOthersMayWriteIsRefused) {
    for (const auto mode : {fs::perms::owner_all | fs::perms::group_all,
                            fs::perms::owner_all | fs::perms::others_all}) {
        fs::create_directory(DataFolder());
        fs::permissions(DataFolder(), mode);
        const ProcessResult run = Run();
        EXPECT_EQ(run.exitCode, 1);
        EXPECT_THAT(run.errors, HasSubstr("can be written by group or others"));
        EXPECT_TRUE(fs::is_empty(DataFolder()));
        fs::remove(DataFolder());
    }
    // A new folder is made private, whatever the umask and however it is written.
    const mode_t umask = ::umask(0277);
    {
        RefServerProcess made(Work());
        EXPECT_TRUE(made.Start({"--data", DataFolder().string() + "/", "--listen", "127.0.0.1:0",
                                "--admin-password-file", PasswordFile().string()}))
            << made.Errors();
        ::umask(umask);
        EXPECT_EQ(made.Stop(SIGTERM), 0);
    }
    EXPECT_EQ(fs::status(DataFolder()).permissions(), fs::perms::owner_all);
    fs::remove_all(DataFolder());
    ASSERT_TRUE(StartServer());
    EXPECT_EQ(fs::status(DataFolder()).permissions(), fs::perms::owner_all);
    EXPECT_EQ(fs::status(DataFolder() / "refserver.log").permissions(),
              fs::perms::owner_read | fs::perms::owner_write);
}

TEST_F(HostileFolderTest, ADataFolderThatIsALinkIsRefused) {
    const fs::path real = Work() / "real";
    fs::create_directory(real);
    fs::permissions(real, fs::perms::owner_all);
    fs::create_directory_symlink(real, DataFolder());
    const ProcessResult run = Run();
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_THAT(run.errors, HasSubstr("symbolic link"));
    EXPECT_TRUE(fs::is_empty(real));
}

// Links planted in a folder of ours: the store, the log, the temporary store and the outbox.
TEST_F(HostileFolderTest, PlantedLinksAreNeverFollowed) {
    ASSERT_TRUE(StartServer());
    ASSERT_EQ(StopServer(SIGTERM), 0);
    const fs::path victim = Victim();

    for (const char* name : {"refserver.log", "refserver.db"}) {
        const fs::path file = DataFolder() / name;
        const fs::path saved = Work() / "saved";
        fs::rename(file, saved);
        fs::create_symlink(victim, file);
        const ProcessResult run = Run();
        EXPECT_EQ(run.exitCode, 1) << name;
        EXPECT_THAT(run.errors, HasSubstr("symbolic link")) << name;
        fs::remove(file);
        fs::rename(saved, file);
    }

    // A hard link to a file elsewhere would let the log append to it.
    fs::remove(DataFolder() / "refserver.log");
    fs::create_hard_link(victim, DataFolder() / "refserver.log");
    const ProcessResult linked = Run();
    EXPECT_EQ(linked.exitCode, 1);
    EXPECT_THAT(linked.errors, HasSubstr("hard links"));
    fs::remove(DataFolder() / "refserver.log");

    fs::create_symlink(victim, DataFolder() / "refserver.db.tmp");
    const fs::path elsewhere = Work() / "elsewhere";
    fs::create_directory(elsewhere);
    fs::create_directory_symlink(elsewhere, DataFolder() / "outbox");
    ASSERT_TRUE(StartServer());
    EXPECT_EQ(Admin("AUSR", {"alice", "pw"}).Final().code, 451);
    EXPECT_EQ(Admin("VLOG", {"ops@example.test"}).Final().code, 451);
    EXPECT_TRUE(Accounts().empty());
    EXPECT_TRUE(fs::is_empty(elsewhere));
    EXPECT_EQ(ReadFileText(victim), "precious\n");
    EXPECT_TRUE(fs::is_symlink(DataFolder() / "refserver.db.tmp"));
}

// Runs `attack` in a child process as the unprivileged user `nobody`; true when it ran through
// without an exception.
bool RunAsNobody(const std::function<void()>& attack) {
    const passwd* nobody = ::getpwnam("nobody");
    if (nobody == nullptr) return false;
    const pid_t child = ::fork();
    if (child == 0) {
        const bool dropped = ::setgroups(0, nullptr) == 0 && ::setgid(nobody->pw_gid) == 0 &&
                             ::setuid(nobody->pw_uid) == 0;
        bool attacked = false;
        try {
            if (dropped) attack();
            attacked = dropped;
        } catch (...) {
        }
        ::_exit(attacked ? 0 : 1);
    }
    int status = 0;
    return child > 0 && ::waitpid(child, &status, 0) == child && WIFEXITED(status) &&
           WEXITSTATUS(status) == 0;
}

// Another local user makes the data folder first, in a shared place like /tmp, and plants
// links in it: the server refuses the folder and touches nothing.
TEST_F(HostileFolderTest, AFolderMadeByAnotherUserIsRefused) {
    if (::geteuid() != 0) {
        GTEST_SKIP() << "needs root: only root can run the attacker's part as another user "
                        "(the checks for links and for folders others may write run anyway)";
    }
    const fs::path victim = Victim();
    // A shared place like /tmp (sticky, everyone may write) that `nobody` can reach.
    const fs::path shared = Work() / "shared";
    fs::create_directory(shared);
    fs::permissions(Work(), fs::perms::owner_all | fs::perms::others_exec);
    fs::permissions(shared, fs::perms::all | fs::perms::sticky_bit);
    const fs::path data = shared / "data";
    const fs::path chosenLog = shared / "attacker-log";

    ASSERT_TRUE(RunAsNobody([&] {
        fs::create_directory(data);
        fs::permissions(data, fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                                  fs::perms::others_read | fs::perms::others_exec);
        fs::create_symlink(victim, data / "refserver.db.tmp");
        fs::create_symlink(chosenLog, data / "refserver.log");
    }));
    const ProcessResult run = RunOn(data);
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_THAT(run.errors, HasSubstr("not to the user running the server"));
    EXPECT_EQ(ReadFileText(victim), "precious\n");
    EXPECT_FALSE(fs::exists(chosenLog));
    EXPECT_FALSE(fs::exists(data / "refserver.db"));

    // The folder made a link to a folder of ours is refused too.
    ASSERT_TRUE(RunAsNobody([&] {
        fs::remove_all(data);
        fs::create_directory_symlink(Work(), data);
    }));
    const ProcessResult linked = RunOn(data);
    EXPECT_EQ(linked.exitCode, 1);
    EXPECT_THAT(linked.errors, HasSubstr("symbolic link"));
    EXPECT_FALSE(fs::exists(Work() / "refserver.db"));
}

}  // namespace
}  // namespace pelorin::testing
