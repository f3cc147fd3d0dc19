// The Windows program itself, under Wine: help, a usage error and an unreachable server.
#include <winsock2.h>
#include <windows.h>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>

#include "support/windows_child.h"

namespace {

using ::testing::HasSubstr;
using ::testing::StartsWith;

using ExeResult = pelorin::testing::ChildOutput;

ExeResult RunAdmin(const std::wstring& arguments) {
    return pelorin::testing::RunCapturingOutput(
        L"\"" + pelorin::testing::BuildMachinePath(ADMIN_PATH) + L"\" " + arguments, 30000);
}

TEST(WindowsProgram, HelpAndUsageErrors) {
    ExeResult help = RunAdmin(L"--help");
    EXPECT_EQ(help.exitCode, 0u);
    EXPECT_THAT(help.output, StartsWith("Usage: pelorin-admin"));
    EXPECT_THAT(help.output, HasSubstr("完成！"));

    ExeResult wrong = RunAdmin(L"--server 127.0.0.1 --bogus list");
    EXPECT_EQ(wrong.exitCode, 64u);
    EXPECT_THAT(wrong.output, HasSubstr("unknown option --bogus"));
}

TEST(WindowsProgram, AnUnreachableServerIsCritical) {
    // A port that was free a moment ago: bound, then released.
    WSADATA data;
    ASSERT_EQ(::WSAStartup(MAKEWORD(2, 2), &data), 0);
    SOCKET probe = ::socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    int length = sizeof address;
    ASSERT_EQ(::bind(probe, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    ASSERT_EQ(::getsockname(probe, reinterpret_cast<sockaddr*>(&address), &length), 0);
    unsigned port = ntohs(address.sin_port);
    ::closesocket(probe);
    ::WSACleanup();

    ExeResult run = RunAdmin(L"-s 127.0.0.1 -p " + std::to_wstring(port) + L" probe");
    EXPECT_EQ(run.exitCode, 2u);
    EXPECT_EQ(run.output,
              "SMTP CRITICAL - 無法連線到遠端伺服器 (127.0.0.1:" + std::to_string(port) + ")\n");
}

}  // namespace
