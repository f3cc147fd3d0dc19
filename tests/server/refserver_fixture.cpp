/*
 * Each test gets a new work folder from mkdtemp holding an owner-only admin password file, and a
 * server child process started on that folder's data folder with that file. After the first
 * successful start, StartServer keeps the real host and port, so later starts reuse them. Admin,
 * Connect, Accounts and StopServer all go through the current server and dereference it unchecked,
 * so they need a StartServer first. TearDown stops a server that is still running with SIGTERM and
 * expects exit 0, then deletes the whole work folder.
 */
#include "server/refserver_fixture.h"

#include <signal.h>
#include <stdlib.h>

#include <fstream>

namespace pelorin::testing {

void RefServerTest::SetUp() {
    std::string pattern = ::testing::TempDir() + "refserver-test-XXXXXX";
    // mkdtemp rewrites the six X's of pattern in place, so afterwards pattern names the folder it
    // created.
    ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
    work = pattern;
    WritePasswordFile(std::string(kAdminPassword) + "\n");
}

void RefServerTest::TearDown() {
    if (server && server->Running()) {
        EXPECT_EQ(server->Stop(SIGTERM), 0) << server->Errors();
    }
    server.reset();
    // The error_code overload of remove_all is used so that a failing cleanup reports nothing and
    // does not throw out of TearDown.
    std::error_code ignored;
    std::filesystem::remove_all(work, ignored);
}

void RefServerTest::WritePasswordFile(const std::string& content) const {
    { std::ofstream(PasswordFile(), std::ios::binary | std::ios::trunc) << content; }
    std::filesystem::permissions(
        PasswordFile(), std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);
}

bool RefServerTest::StartServer(const std::vector<std::string>& extra) {
    // A running server is stopped first and its exit code ignored, so a restart within a test
    // never leaves two processes on the same data folder.
    if (server && server->Running()) server->Stop(SIGTERM);
    server = std::make_unique<RefServerProcess>(work);
    std::vector<std::string> arguments = {"--listen",
                                          listen,
                                          "--data",
                                          DataFolder().string(),
                                          "--admin-password-file",
                                          PasswordFile().string()};
    arguments.insert(arguments.end(), extra.begin(), extra.end());
    if (!server->Start(arguments)) {
        ADD_FAILURE() << "the server did not start:\n" << server->Errors();
        return false;
    }
    // A later start reuses the port, as a restarted production server would.
    listen = server->Host() + ":" + std::to_string(server->Port());
    return true;
}

int RefServerTest::StopServer(int signal) {
    return server->Stop(signal);
}

CommandRun RefServerTest::Admin(const std::string& keyword,
                                const std::vector<std::string>& arguments,
                                const std::string& password) {
    return RunAdminCommand(server->Host(), server->Port(), password, keyword, arguments);
}

LineClient RefServerTest::Connect() {
    LineClient client;
    EXPECT_TRUE(client.Connect(server->Host(), server->Port()));
    EXPECT_EQ(client.ReadReply().code, 220);
    return client;
}

std::vector<std::string> RefServerTest::Accounts(const std::string& password) {
    const CommandRun run = Admin("QUSR", {}, password);
    EXPECT_EQ(run.Final().code, 250);
    std::vector<std::string> names;
    const auto& lines = run.Final().lines;
    for (std::size_t i = 0; i + 1 < lines.size(); ++i) {
        EXPECT_EQ(lines[i].substr(0, 4), "250-");
        names.push_back(lines[i].substr(4));
    }
    const std::string count = std::to_string(names.size());
    // The count line uses the singular only for exactly one account, so 0 gives 250 0 accounts.
    EXPECT_EQ(run.Final().Last(), "250 " + count + (names.size() == 1 ? " account" : " accounts"));
    return names;
}

}  // namespace pelorin::testing
