#pragma once

// Windows Sockets for a whole test program: its own servers and the sessions under test need
// them, as the console and pelorin-admin do. Registered once per program with
// ::testing::AddGlobalTestEnvironment.

#include <gtest/gtest.h>

#include <optional>

#include "win/sockets_scope.h"

namespace pelorin::testing {

class SocketsEnvironment : public ::testing::Environment {
public:
    void SetUp() override {
        sockets.emplace();
        ASSERT_TRUE(sockets->Started());
    }
    void TearDown() override { sockets.reset(); }

private:
    std::optional<win::SocketsScope> sockets;
};

}  // namespace pelorin::testing
