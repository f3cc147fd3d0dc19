// The password file rule shared by pelorin-admin and the reference server.
#include "core/password_file.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace pelorin {
namespace {

TEST(PasswordFile, OnlyOneTrailingLineEndIsDropped) {
    struct Case {
        std::string content;
        std::string password;
    };
    const std::vector<Case> cases = {
        {"pw", "pw"},
        {"pw\n", "pw"},
        {"pw\r\n", "pw"},
        {"pw\n\n", "pw\n"},
        {"pw\r\n\r\n", "pw\r\n"},
        {"pw\r", "pw\r"},
        {" pw \n", " pw "},
        {"\n", ""},
        {"\r\n", ""},
        {"", ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(PasswordFromFileContent(c.content), c.password) << c.content;
}

}  // namespace
}  // namespace pelorin
