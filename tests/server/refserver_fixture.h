#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "server/line_client.h"
#include "support/refserver_process.h"

namespace pelorin::testing {

// A private work folder with a data folder and an admin password file, and a server on
// 127.0.0.1 with a port of the system's choosing. Every test ends by stopping the server
// with SIGTERM and expects a clean exit.
class RefServerTest : public ::testing::Test {
protected:
    static constexpr char kAdminPassword[] = "Adm1n pass";

    void SetUp() override;
    void TearDown() override;

    const std::filesystem::path& Work() const { return work; }
    std::filesystem::path DataFolder() const { return work / "data"; }
    std::filesystem::path PasswordFile() const { return work / "admin-password"; }
    void WritePasswordFile(const std::string& content) const;

    // Starts (or starts again, on the same data folder and port) with these extra options.
    bool StartServer(const std::vector<std::string>& extra = {});
    int StopServer(int signal);
    RefServerProcess& Server() { return *server; }

    CommandRun Admin(const std::string& keyword, const std::vector<std::string>& arguments = {},
                     const std::string& password = kAdminPassword);
    // A connection whose greeting has been read.
    LineClient Connect();
    // The QUSR listing: one entry an account, as the server sent it.
    std::vector<std::string> Accounts(const std::string& password = kAdminPassword);

private:
    std::filesystem::path work;
    std::unique_ptr<RefServerProcess> server;
    std::string listen = "127.0.0.1:0";
};

}  // namespace pelorin::testing
