#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "cli/child_process.h"
#include "support/refserver_process.h"

namespace pelorin::testing {

// Secrets that must never reach pelorin-admin's output, in plain text or in base64.
inline const std::string kAdminPassword = "Q7zx-admin-secret";
inline const std::string kAccountPassword = "Vk3-acct-secret";
inline const std::string kNewAdminPassword = "Nw9-new-admin-secret";

// The environment every run starts from: no server from outside, no colour choice, no locale
// (English texts).
EnvironmentChanges CleanEnvironment(const EnvironmentChanges& extra = {});

// Every place a secret could show up in a transcript; empty when there is none.
std::string FindSecret(const std::string& transcript);

// The program's lines (LF-terminated) without the trailing empty piece.
std::vector<std::string> Lines(const std::string& text);

// Runs pelorin-admin against a live reference server and keeps a transcript of everything
// it printed, which must never hold a secret.
class CliServerTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    // --server and --port of the test's server, then the arguments.
    ChildResult Admin(const std::vector<std::string>& arguments,
                      const EnvironmentChanges& environment = {});
    // Runs with no server options at all.
    ChildResult AdminRaw(const std::vector<std::string>& arguments,
                         const EnvironmentChanges& environment = {});
    std::vector<std::string> Connection() const;
    // Password files in a private folder.
    std::string AdminPasswordFile(const std::string& password = kAdminPassword);
    std::string AccountPasswordFile(const std::string& password = kAccountPassword);

    testing::RefServerInstance server{kAdminPassword};
    testing::TempFolder files;
    std::string transcript;
    int fileCount = 0;
};

}  // namespace pelorin::testing
