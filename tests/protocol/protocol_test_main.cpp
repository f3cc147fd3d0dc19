#include <gtest/gtest.h>

#ifdef _WIN32
#include "win/sockets_scope.h"
#endif

// The program, not the session, starts Winsock; the tests are the program here.
int main(int argc, char** argv) {
    testing::InitGoogleTest(&argc, argv);
#ifdef _WIN32
    const pelorin::win::SocketsScope sockets;
    if (!sockets.Started()) return 1;
#endif
    return RUN_ALL_TESTS();
}
