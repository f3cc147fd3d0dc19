// The command line, the first admin password and the way the server stops.
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <netinet/in.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "core/password_file.h"
#include "server/refserver_fixture.h"
#include "version/version.h"

namespace pelorin::testing {
namespace {

using ::testing::HasSubstr;

using StartupTest = RefServerTest;

// Each flag must appear with its placeholder in the standard output of --help, and --help exits 0.
TEST_F(StartupTest, HelpDocumentsEveryFlag) {
    const ProcessResult run = RunRefServer(Work(), {"--help"});
    EXPECT_EQ(run.exitCode, 0);
    for (const char* flag :
         {"--listen ADDR:PORT", "--data DIR", "--admin-password-file FILE",
          "--idle-timeout SECONDS", "--login-timeout SECONDS", "--max-clients N", "--help"}) {
        EXPECT_THAT(run.output, HasSubstr(flag));
    }
}

// The exact line pins both program name and version text, and --version must not create the data
// folder.
TEST_F(StartupTest, VersionNamesTheProgramWithoutADataFolder) {
    const ProcessResult run = RunRefServer(Work(), {"--version"});
    EXPECT_EQ(run.exitCode, 0);
    EXPECT_EQ(run.output, "pelorin-refserver " PELORIN_VERSION_TEXT "\n");
    EXPECT_FALSE(std::filesystem::exists(DataFolder()));
}

// Each listed command line is a usage error: exit 2, a message prefixed with the program name, and
// the data folder never created.
TEST_F(StartupTest, WrongCommandLinesExitWithCode2) {
    const std::string data = DataFolder().string();
    const std::vector<std::vector<std::string>> lines = {
        {},                           // no data folder
        {"--data"},                   // flag without its value
        {"--data", data, "--bogus"},  // unknown flag
        {"--data", data, "--listen", "127.0.0.1"},
        {"--data", data, "--listen", "127.0.0.1:70000"},
        {"--data", data, "--max-clients", "0"},
        {"--data", data, "--idle-timeout", "soon"},
        {"--data", data, "--login-timeout", "0"},
    };
    for (const auto& line : lines) {
        const ProcessResult run = RunRefServer(Work(), line);
        EXPECT_EQ(run.exitCode, 2) << ::testing::PrintToString(line);
        EXPECT_THAT(run.errors, HasSubstr("pelorin-refserver: "));
    }
    EXPECT_FALSE(std::filesystem::exists(DataFolder()));
}

// A data folder that does not exist yet needs an admin password file, so without one the start
// ends with code 2 before creating anything.
TEST_F(StartupTest, ANewDataFolderWithoutAnAdminPasswordIsRefused) {
    const ProcessResult run =
        RunRefServer(Work(), {"--listen", "127.0.0.1:0", "--data", DataFolder().string()});
    EXPECT_EQ(run.exitCode, 2);
    EXPECT_THAT(run.errors, HasSubstr("--admin-password-file"));
    EXPECT_FALSE(std::filesystem::exists(DataFolder()));

    // An empty file and one holding only a line end both leave an empty password once the trailing
    // line end goes, and both are refused as empty.
    for (const std::string content : {"", "\n"}) {
        WritePasswordFile(content);
        const ProcessResult empty =
            RunRefServer(Work(), {"--listen", "127.0.0.1:0", "--data", DataFolder().string(),
                                  "--admin-password-file", PasswordFile().string()});
        EXPECT_EQ(empty.exitCode, 2);
        EXPECT_THAT(empty.errors, HasSubstr("empty"));
    }
}

// What is not a small regular file is refused before anything is read from it: a FIFO with no
// writer would hang the start, /dev/zero would fill the memory.
TEST_F(StartupTest, APasswordFileThatIsNotASmallRegularFileIsRefused) {
    const std::filesystem::path fifo = Work() / "password-fifo";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    const std::filesystem::path folder = Work() / "password-folder";
    std::filesystem::create_directory(folder);
    // The oversized case reuses the fixture's password file, one byte past kMaxPasswordFileBytes.
    WritePasswordFile(std::string(kMaxPasswordFileBytes + 1, 'x'));
    struct Case {
        std::string file;
        std::string says;
    };
    const std::vector<Case> cases = {
        {fifo.string(), "is not a regular file"},
        {"/dev/zero", "is not a regular file"},
        {folder.string(), "is not a regular file"},
        {PasswordFile().string(), "is larger than"},
    };
    for (const auto& c : cases) {
        const ProcessResult run =
            RunRefServer(Work(), {"--listen", "127.0.0.1:0", "--data", DataFolder().string(),
                                  "--admin-password-file", c.file});
        EXPECT_EQ(run.exitCode, 2) << c.file;
        EXPECT_THAT(run.errors, HasSubstr(c.says)) << c.file;
        // Every refusal comes before the data folder is created.
        EXPECT_FALSE(std::filesystem::exists(DataFolder())) << c.file;
    }
}

// As pelorin-admin reads it: one trailing LF or CR LF goes, nothing else.
TEST_F(StartupTest, ThePasswordFileLosesOnlyOneTrailingLineEnd) {
    struct Case {
        std::string content;
        std::string password;
    };
    const std::vector<Case> cases = {
        {"plain", "plain"},
        {"one newline\n", "one newline"},
        {"two newlines\n\n", "two newlines\n"},
        {"crlf\r\n", "crlf"},
        {"crlf twice\r\n\r\n", "crlf twice\r\n"},
        {"lone cr\r", "lone cr\r"},
        {" blanks kept \n", " blanks kept "},
    };
    for (const auto& c : cases) {
        // Each case starts on a fresh data folder, because an existing folder keeps its first
        // admin password whatever the file says.
        std::filesystem::remove_all(DataFolder());
        WritePasswordFile(c.content);
        ASSERT_TRUE(StartServer());
        EXPECT_EQ(Admin("NONE", {}, c.password).Final().code, 250) << c.content;
        // The raw file content is accepted only when no line end was dropped, as for plain and
        // lone cr; otherwise it is refused with 535.
        EXPECT_EQ(Admin("NONE", {}, c.content).Final().code, c.content == c.password ? 250 : 535)
            << c.content;
        ASSERT_EQ(StopServer(SIGTERM), 0);
    }
}

TEST_F(StartupTest, EndsCleanlyOnSigtermAndSigint) {
    for (const int signal : {SIGTERM, SIGINT}) {
        ASSERT_TRUE(StartServer());
        LineClient connected = Connect();
        EXPECT_EQ(StopServer(signal), 0) << Server().Errors();
        // Either signal still gives exit 0, and a connected client first receives a 421 reply
        // before the server closes the connection.
        EXPECT_EQ(connected.ReadReply().code, 421);
        EXPECT_TRUE(connected.WaitForClose());
        EXPECT_THAT(Server().Errors(),
                    HasSubstr(signal == SIGTERM ? "stopped by SIGTERM" : "stopped by SIGINT"));
    }
}

TEST_F(StartupTest, ListensOnAnyLoopbackAddress) {
    // The listen address given is reported back as Host, and Connect then reaches the server
    // there.
    ASSERT_TRUE(StartServer({"--listen", "127.0.0.25:0"}));
    EXPECT_EQ(Server().Host(), "127.0.0.25");
    LineClient client = Connect();
    EXPECT_EQ(client.Ask("HELO x").code, 250);
    EXPECT_EQ(client.Ask("QUIT").code, 221);
}

TEST_F(StartupTest, APortInUseEndsWithCode1) {
    const int holder = ::socket(AF_INET, SOCK_STREAM, 0);
    ASSERT_GE(holder, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    // Binding loopback with port 0 lets the system pick a free port, which getsockname then reads
    // back for the server to ask for.
    ASSERT_EQ(::bind(holder, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    ASSERT_EQ(::listen(holder, 1), 0);
    ASSERT_EQ(::getsockname(holder, reinterpret_cast<sockaddr*>(&address), &length), 0);

    // The holder keeps the port until the server run has finished, so the bind fails throughout;
    // that is exit 1, not the usage code 2.
    const ProcessResult run = RunRefServer(
        Work(), {"--listen", "127.0.0.1:" + std::to_string(ntohs(address.sin_port)), "--data",
                 DataFolder().string(), "--admin-password-file", PasswordFile().string()});
    ::close(holder);
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_THAT(run.errors, HasSubstr("cannot listen"));
}

}  // namespace
}  // namespace pelorin::testing
