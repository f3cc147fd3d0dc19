// The Windows program itself, under Wine: help, a usage error, an unreachable server and what
// each standard stream carries.
#include <winsock2.h>
#include <windows.h>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "support/script_server.h"
#include "support/sockets_environment.h"
#include "support/windows_child.h"
#include "win/handles.h"

namespace {

using ::testing::HasSubstr;
using ::testing::Not;
using ::testing::StartsWith;

using ExeResult = pelorin::testing::ChildOutput;

using pelorin::win::KernelHandle;

// Runs the built admin executable with its path in quotes, so that a path containing spaces stays
// one word on the command line. It returns the exit code and the captured output; every caller
// passes the same 30000 limit.
ExeResult RunAdmin(const std::wstring& arguments) {
    return pelorin::testing::RunCapturingOutput(
        L"\"" + pelorin::testing::BuildMachinePath(ADMIN_PATH) + L"\" " + arguments, 30000);
}

TEST(WindowsProgram, HelpAndUsageErrorsInTheUserInterfaceLanguage) {
    ExeResult english = RunAdmin(L"--lang en --help");
    EXPECT_EQ(english.exitCode, 0u);
    EXPECT_THAT(english.output, StartsWith("Usage: pelorin-admin"));
    EXPECT_THAT(english.output, HasSubstr("完成！"));
    // zh-TW selects the other help language. The two captured outputs serve as the references for
    // the check against the machine's own UI language.
    ExeResult chinese = RunAdmin(L"--lang zh-TW --help");
    EXPECT_THAT(chinese.output, StartsWith("用法：pelorin-admin"));

    // Without --lang the user's UI language decides, not the environment.
    LANGID ui = ::GetUserDefaultUILanguage();
    // Only the two language IDs that the test counts as traditional expect the Chinese help, and
    // every other UI language expects the English one. That way the check holds on any machine,
    // and it prints the ID when it fails.
    bool traditional = ui == 0x0404 || ui == 0x0C04;
    EXPECT_EQ(RunAdmin(L"--help").output, traditional ? chinese.output : english.output)
        << "UI language " << ui;

    // An unknown option is refused as a usage error with exit 64, even when a server is given, and
    // the message names the option.
    ExeResult wrong = RunAdmin(L"--server 127.0.0.1 --bogus --lang en list");
    EXPECT_EQ(wrong.exitCode, 64u);
    EXPECT_THAT(wrong.output, HasSubstr("unknown option --bogus"));
}

// Windows Sockets for the test's own servers, for the whole program.
const auto* const kSockets =
    ::testing::AddGlobalTestEnvironment(new pelorin::testing::SocketsEnvironment);

TEST(WindowsProgram, AnUnreachableServerIsCriticalWithItsReason) {
    // UnusedLoopbackPort gives 0 when it finds no free port. The test stops there rather than
    // probe port 0.
    unsigned port = pelorin::testing::UnusedLoopbackPort();
    ASSERT_NE(port, 0u);

    ExeResult run = RunAdmin(L"-H 127.0.0.1 -p " + std::to_wstring(port) + L" --lang en probe");
    // Exit code 2 goes with the CRITICAL state. The whole output is compared, so it must be
    // exactly one LF-ended line carrying the address and port the program tried.
    EXPECT_EQ(run.exitCode, 2u);
    EXPECT_EQ(run.output, "SMTP CRITICAL - connection refused (127.0.0.1:" + std::to_string(port) + ")\n");
    // The same refused probe in zh-TW translates only the reason and its brackets; the SMTP
    // CRITICAL prefix stays in English.
    ExeResult chinese =
        RunAdmin(L"-H 127.0.0.1 -p " + std::to_wstring(port) + L" --lang zh-TW probe");
    EXPECT_EQ(chinese.output, "SMTP CRITICAL - 連線被拒（127.0.0.1:" + std::to_string(port) + "）\n");
}

// Standard output alone: the conversation and list's names or CSV, byte for byte as written
// (no CR added to a pipe); the errors and the reason go to standard error.
TEST(WindowsProgram, StandardOutputCarriesTheDataAndStandardErrorTheErrors) {
    using pelorin::testing::ChildErrors;
    const std::wstring admin = L"\"" + pelorin::testing::BuildMachinePath(ADMIN_PATH) + L"\" ";
    ::SetEnvironmentVariableW(L"PELORIN_TEST_PW", L"pw");

    pelorin::testing::ScriptServer refusing;
    // The server answers each connection with 421 and hangs up. ForEveryClient lets it serve both
    // login runs below, not just the first.
    refusing.SendLine("421 closing").Close().ForEveryClient().Start();
    ASSERT_TRUE(refusing.IsListening());
    const std::wstring login = admin + L"-H 127.0.0.1 -p " + std::to_wstring(refusing.Port()) +
                               L" --lang en --password-env PELORIN_TEST_PW login";
    // With both streams captured into one output, the reason line is present with the same
    // bracketed prefix as the conversation lines, and the exit code is 1.
    ExeResult both = pelorin::testing::RunCapturingOutput(login, 30000);
    EXPECT_EQ(both.exitCode, 1u) << both.output;
    EXPECT_THAT(both.output, HasSubstr("] the server replied: 421 closing"));
    ExeResult dataOnly =
        pelorin::testing::RunCapturingOutput(login, 30000, ChildErrors::kDiscarded);
    EXPECT_EQ(dataOnly.exitCode, 1u);
    EXPECT_THAT(dataOnly.output, HasSubstr("] 421 closing\n"));
    EXPECT_THAT(dataOnly.output, Not(HasSubstr("the server replied")));

    pelorin::testing::ScriptServer listing;
    listing.SendLine("220 ready").ExpectAnyLine().SendLine("250 hello").Expect("ADMN");
    listing.SendLine("334 go").ExpectAnyLine().SendLine("334 go").ExpectAnyLine();
    listing.Send("250-alice\r\n250-b,o\r\n250 2 accounts\r\n").Expect("QUIT");
    listing.SendLine("221 bye").Close().ForEveryClient().Start();
    ASSERT_TRUE(listing.IsListening());
    const std::wstring list = admin + L"-H 127.0.0.1 -p " + std::to_wstring(listing.Port()) +
                              L" --password-env PELORIN_TEST_PW list --format ";
    // names prints each account on its own line ending in LF only, with b,o left unquoted; the
    // summary line is not listed.
    ExeResult names = pelorin::testing::RunCapturingOutput(list + L"names", 30000);
    EXPECT_EQ(names.exitCode, 0u) << names.output;
    EXPECT_EQ(names.output, "alice\nb,o\n");
    ExeResult csv = pelorin::testing::RunCapturingOutput(list + L"csv", 30000);
    EXPECT_EQ(csv.exitCode, 0u) << csv.output;
    // csv adds a header line, ends every line with CRLF and quotes b,o because it contains the
    // separator. These bytes come through the pipe unchanged.
    EXPECT_EQ(csv.output, "account\r\nalice\r\n\"b,o\"\r\n");
    ::SetEnvironmentVariableW(L"PELORIN_TEST_PW", nullptr);
}

TEST(WindowsProgram, TheTimeoutOptionLimitsTheWholeRun) {
    // Greets, answers HELO and QUIT, each reply 0.7 s late: 2.1 s in all.
    pelorin::testing::ScriptServer slow;
    // Each Silence(700) delays the next reply, so the full dialogue would take 2.1 s. The server
    // serves one client only, since a single run connects.
    slow.Silence(700).SendLine("220 slow").ExpectAnyLine();
    slow.Silence(700).SendLine("250 ok").ExpectAnyLine();
    slow.Silence(700).SendLine("221 bye").Close();
    slow.Start();
    ASSERT_TRUE(slow.IsListening());
    ULONGLONG started = ::GetTickCount64();
    ExeResult run = RunAdmin(L"-H 127.0.0.1 -p " + std::to_wstring(slow.Port()) +
                             L" -t 0.8:warning -w 10 -c 20 --lang en probe");
    // The measured time covers the whole child run, including process start and exit.
    ULONGLONG elapsed = ::GetTickCount64() - started;
    EXPECT_EQ(run.exitCode, 1u) << run.output;
    EXPECT_THAT(run.output, StartsWith("SMTP WARNING - no reply within 0.8 s, "));
    // Staying under 2000 ms shows that the program stopped at its limit instead of finishing the
    // 2.1 s dialogue.
    EXPECT_LT(elapsed, 2000u) << "the run outlived its limit";
}

// The server list is found by its UTF-8 name and read to the line that is wrong.
TEST(WindowsProgram, AServerListWithANonAsciiNameIsReadToItsWrongLine) {
    wchar_t folder[MAX_PATH];
    ASSERT_GT(::GetTempPathW(MAX_PATH, folder), 0u);
    // The name holds two non-ASCII characters and the process ID, so parallel runs do not share a
    // file.
    const std::wstring path = std::wstring(folder) + L"pelorin-\x6E05\x55AE-" +
                              std::to_wstring(::GetCurrentProcessId()) + L".csv";
    const std::string content =
        "name,address,port,interval,monitoring\r\na,127.0.0.1,1,1,on\r\nb,127.0.0.1,x,1,on\r\n";
    {
        KernelHandle file(::CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                                        FILE_ATTRIBUTE_NORMAL, nullptr));
        ASSERT_NE(file.Get(), INVALID_HANDLE_VALUE);
        DWORD written = 0;
        ASSERT_TRUE(::WriteFile(file.Get(), content.data(), static_cast<DWORD>(content.size()),
                                &written, nullptr));
    }
    ExeResult run = RunAdmin(L"--lang en --servers \"" + path + L"\" watch");
    ::DeleteFileW(path.c_str());
    // A bad server list is a usage error, exit 64.
    EXPECT_EQ(run.exitCode, 64u) << run.output;
    // The message must carry the file name as the UTF-8 bytes of its two wide characters.
    EXPECT_THAT(run.output, HasSubstr("pelorin-\xE6\xB8\x85\xE5\x96\xAE-"));
    EXPECT_THAT(run.output, HasSubstr(".csv, line 3: the port must be a whole number"));
}

TEST(WindowsProgram, TheMetricsFileIsReplacedWhole) {
    wchar_t folder[MAX_PATH];
    ASSERT_GT(::GetTempPathW(MAX_PATH, folder), 0u);
    std::wstring path = std::wstring(folder) + L"pelorin-metrics-" +
                        std::to_wstring(::GetCurrentProcessId()) + L".prom";
    ::DeleteFileW(path.c_str());
    // Nothing listens on port 1 of loopback: each probe fails at once.
    std::wstring commandLine = L"\"" + pelorin::testing::BuildMachinePath(ADMIN_PATH) +
                               L"\" -H 127.0.0.1 -p 1 -i 1 --metrics-file \"" + path + L"\" watch";
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION process{};
    // CreateProcessW may write into its command-line buffer, so the string's mutable data() is
    // passed rather than a literal.
    ASSERT_TRUE(::CreateProcessW(nullptr, commandLine.data(), nullptr, nullptr, FALSE,
                                 CREATE_NO_WINDOW, nullptr, nullptr, &startup, &process));
    // Wrapping both handles closes them on every way out of the test, a failed ASSERT included.
    KernelHandle processHandle(process.hProcess);
    KernelHandle threadHandle(process.hThread);
    // Two probes: the second replaces the file the first wrote.
    std::string content;
    // Polls up to 100 times, 100 ms apart, about 10 s in all. The loop ends once a read has found
    // the consecutive-failures sample, and only a file from the second probe keeps its content
    // after the check at the end of the loop body.
    for (int wait = 0; wait < 100 && content.find("consecutive_failures{") == std::string::npos;
         ++wait) {
        ::Sleep(100);
        content.clear();
        // The share flags let the program replace or delete the file while this handle is open, so
        // the polling does not block the program's writes.
        KernelHandle file(::CreateFileW(path.c_str(), GENERIC_READ,
                                        FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                        nullptr, OPEN_EXISTING, 0, nullptr));
        // Before the first write the file is missing. The invalid value is released from the
        // wrapper, and the next poll tries again.
        if (file.Get() == INVALID_HANDLE_VALUE) {
            file.Release();
            continue;
        }
        char buffer[4096];
        DWORD got = 0;
        // Reads to the end of the file; a successful ReadFile that returns 0 bytes ends the loop.
        while (::ReadFile(file.Get(), buffer, sizeof buffer, &got, nullptr) && got > 0) {
            content.append(buffer, got);
        }
        // The counter comes last: a file that has its fail count of 2 is the second.
        if (content.find("result=\"fail\"} 2\n") == std::string::npos) content.clear();
    }
    ::TerminateProcess(processHandle.Get(), 0);
    ::WaitForSingleObject(processHandle.Get(), 10000);
    ::DeleteFileW(path.c_str());
    // watch does not end by itself here, which is why the process is terminated before these
    // checks. Success 0 together with two consecutive failures shows that the second probe's file
    // replaced the first one whole.
    EXPECT_THAT(content, HasSubstr("pelorin_probe_success{server=\"127.0.0.1\",port=\"1\"} 0\n"));
    EXPECT_THAT(content,
                HasSubstr("pelorin_probe_consecutive_failures{server=\"127.0.0.1\",port=\"1\"} 2\n"));
}

}  // namespace

namespace {

// A listing reply at the session's bound, of bytes that grow sixfold when shown in JSON: the
// program keeps its memory bounded and the output whole.
TEST(WindowsProgram, AListingAtTheReplyBoundKeepsMemoryBounded) {
    // Each line is "250-", 4000 bytes of 0x80 and CRLF, 4006 bytes in all. The loop stops before
    // the flood reaches 16 MiB less 8192, at 4185 lines or 16,765,110 bytes.
    const std::string line = "250-" + std::string(4000, '\x80') + "\r\n";
    std::string flood;
    while (flood.size() + line.size() < 16 * 1024 * 1024 - 8192) flood += line;
    pelorin::testing::ScriptServer server;
    server.SendLine("220 ready").ExpectAnyLine().SendLine("250 hello").Expect("ADMN");
    server.SendLine("334 go").ExpectAnyLine().SendLine("334 go").ExpectAnyLine();
    server.Send(flood + "250 end\r\n").Expect("QUIT").SendLine("221 bye").Close();
    server.Start();
    ASSERT_TRUE(server.IsListening());
    ::SetEnvironmentVariableW(L"PELORIN_TEST_PW", L"pw");
    // -t 120 leaves time for the large transfer, and --json makes every 0x80 byte grow when it is
    // shown.
    ExeResult run = RunAdmin(L"-H 127.0.0.1 -p " + std::to_wstring(server.Port()) +
                             L" -t 120 --password-env PELORIN_TEST_PW --json list");
    ::SetEnvironmentVariableW(L"PELORIN_TEST_PW", nullptr);
    // On failure only the last 300 characters of the output are printed, not the whole flood.
    EXPECT_EQ(run.exitCode, 0u) << run.output.substr(run.output.size() > 300 ? run.output.size() - 300 : 0);
    EXPECT_GT(run.peakBytes, 0u);
    EXPECT_LT(run.peakBytes, 128u * 1024 * 1024);
    std::printf("peak memory of json list: %lu KiB\n",
                static_cast<unsigned long>(run.peakBytes / 1024));
    // Nine times the flood is about 151 MB, which is more than the 128 MiB peak allowed. So the
    // program must write the output as it goes rather than hold it all, and the listing must not
    // be cut short.
    EXPECT_GT(run.output.size(), flood.size() * 9);
}

}  // namespace
