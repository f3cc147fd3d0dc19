#include <gtest/gtest.h>

#ifdef _WIN32
#include <winsock2.h>
#endif

// The program, not the session, starts Winsock; the tests are the program here.
int main(int argc, char** argv) {
    testing::InitGoogleTest(&argc, argv);
#ifdef _WIN32
    WSADATA data;
    if (WSAStartup(MAKEWORD(2, 2), &data) != 0) return 1;
#endif
    const int result = RUN_ALL_TESTS();
#ifdef _WIN32
    WSACleanup();
#endif
    return result;
}
