// The Windows program itself, under Wine: help, a usage error and an unreachable server.
#include <winsock2.h>
#include <windows.h>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>

#include "win/handles.h"
#include "win/text.h"

namespace {

using ::testing::HasSubstr;
using ::testing::StartsWith;

inline void CloseKernelHandle(HANDLE handle) {
    ::CloseHandle(handle);
}
using KernelHandle = pelorin::win::UniqueHandle<HANDLE, &CloseKernelHandle>;

struct ExeResult {
    DWORD exitCode = 0xFFFFFFFF;
    std::string output;
};

// The build passes a path of the build machine; under Wine that file system is drive Z:.
std::wstring ProgramPath() {
    std::string path = ADMIN_PATH;
    if (!path.empty() && path[0] == '/') {
        path = "Z:" + path;
        for (char& c : path) {
            if (c == '/') c = '\\';
        }
    }
    return pelorin::win::Widen(path);
}

ExeResult RunAdmin(const std::wstring& arguments) {
    ExeResult result;
    SECURITY_ATTRIBUTES inherit{sizeof inherit, nullptr, TRUE};
    HANDLE readEnd = nullptr;
    HANDLE writeEnd = nullptr;
    if (!::CreatePipe(&readEnd, &writeEnd, &inherit, 0)) return result;
    KernelHandle reader(readEnd);
    KernelHandle writer(writeEnd);
    ::SetHandleInformation(reader.Get(), HANDLE_FLAG_INHERIT, 0);

    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdInput = nullptr;
    startup.hStdOutput = writer.Get();
    startup.hStdError = writer.Get();
    std::wstring commandLine = L"\"" + ProgramPath() + L"\" " + arguments;
    PROCESS_INFORMATION process{};
    if (!::CreateProcessW(nullptr, commandLine.data(), nullptr, nullptr, TRUE, CREATE_NO_WINDOW,
                          nullptr, nullptr, &startup, &process)) {
        return result;
    }
    KernelHandle processHandle(process.hProcess);
    KernelHandle threadHandle(process.hThread);
    writer.Reset();
    char buffer[4096];
    DWORD got = 0;
    while (::ReadFile(reader.Get(), buffer, sizeof buffer, &got, nullptr) && got > 0) {
        result.output.append(buffer, got);
    }
    ::WaitForSingleObject(processHandle.Get(), 30000);
    ::GetExitCodeProcess(processHandle.Get(), &result.exitCode);
    return result;
}

TEST(WindowsProgram, HelpAndUsageErrorsInTheUserInterfaceLanguage) {
    ExeResult english = RunAdmin(L"--lang en --help");
    EXPECT_EQ(english.exitCode, 0u);
    EXPECT_THAT(english.output, StartsWith("Usage: pelorin-admin"));
    EXPECT_THAT(english.output, HasSubstr("完成！"));
    ExeResult chinese = RunAdmin(L"--lang zh-TW --help");
    EXPECT_THAT(chinese.output, StartsWith("用法：pelorin-admin"));

    // Without --lang the user's UI language decides, not the environment.
    LANGID ui = ::GetUserDefaultUILanguage();
    bool traditional = ui == 0x0404 || ui == 0x0C04;
    EXPECT_EQ(RunAdmin(L"--help").output, traditional ? chinese.output : english.output)
        << "UI language " << ui;

    ExeResult wrong = RunAdmin(L"--server 127.0.0.1 --bogus --lang en list");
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

    ExeResult run = RunAdmin(L"-H 127.0.0.1 -p " + std::to_wstring(port) + L" --lang en probe");
    EXPECT_EQ(run.exitCode, 2u);
    EXPECT_EQ(run.output, "SMTP CRITICAL - connection refused (127.0.0.1:" + std::to_string(port) + ")\n");
}

}  // namespace
