/*
 * Helpers for starting Windows processes from tests under Wine. BuildMachinePath maps an absolute
 * Linux path onto the Z: drive, e.g. /tmp/out/a.png becomes Z:\tmp\out\a.png, and returns any
 * other path as given. RunCapturingOutput runs a command line with standard output, and optionally
 * standard error, on one pipe, reads it to the end while sampling the child's peak memory, then
 * waits up to timeoutMs for the exit code.
 */
#include "support/windows_child.h"

#include <psapi.h>

#include <algorithm>

#include "win/handles.h"
#include "win/text.h"

namespace pelorin::testing {
namespace {

using win::KernelHandle;

}  // namespace

std::wstring BuildMachinePath(std::string_view path) {
    std::string windowsPath(path);
    if (!windowsPath.empty() && windowsPath[0] == '/') {
        windowsPath = "Z:" + windowsPath;
        for (char& c : windowsPath) {
            if (c == '/') c = '\\';
        }
    }
    return win::Widen(windowsPath);
}

ChildOutput RunCapturingOutput(const std::wstring& commandLine, DWORD timeoutMs,
                               ChildErrors errors) {
    ChildOutput result;
    SECURITY_ATTRIBUTES inherit{sizeof inherit, nullptr, TRUE};
    HANDLE readEnd = nullptr;
    HANDLE writeEnd = nullptr;
    if (!::CreatePipe(&readEnd, &writeEnd, &inherit, 0)) return result;
    KernelHandle reader(readEnd);
    KernelHandle writer(writeEnd);
    ::SetHandleInformation(reader.Get(), HANDLE_FLAG_INHERIT, 0);
    KernelHandle discard;
    if (errors == ChildErrors::kDiscarded) {
        discard.Reset(::CreateFileW(L"NUL", GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                    &inherit, OPEN_EXISTING, 0, nullptr));
        if (discard.Get() == INVALID_HANDLE_VALUE) {
            discard.Release();
            return result;
        }
    }

    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdInput = nullptr;
    startup.hStdOutput = writer.Get();
    // Without discarding, errors share the pipe with output and mix into result.output in the
    // order written.
    startup.hStdError = errors == ChildErrors::kDiscarded ? discard.Get() : writer.Get();
    std::wstring line = commandLine;
    PROCESS_INFORMATION process{};
    if (!::CreateProcessW(nullptr, line.data(), nullptr, nullptr, TRUE, CREATE_NO_WINDOW, nullptr,
                          nullptr, &startup, &process)) {
        return result;
    }
    KernelHandle processHandle(process.hProcess);
    KernelHandle threadHandle(process.hThread);
    // Closing this process's copies of the write end and NUL leaves the child's as the only
    // writers, so ReadFile ends once the child and anything that inherited them exit.
    writer.Reset();
    discard.Reset();
    // Peaks are read while the program runs: Wine keeps no counters for one that has ended.
    auto notePeak = [&] {
        PROCESS_MEMORY_COUNTERS counters{};
        counters.cb = sizeof counters;
        if (::K32GetProcessMemoryInfo(processHandle.Get(), &counters, sizeof counters)) {
            // peakBytes keeps the largest of the working-set and pagefile peaks over all samples.
            result.peakBytes = std::max(
                {result.peakBytes, counters.PeakWorkingSetSize, counters.PeakPagefileUsage});
        }
    };
    char buffer[65536];
    DWORD got = 0;
    // ReadFile fails with a broken pipe once no writer is left, which ends the loop.
    while (::ReadFile(reader.Get(), buffer, sizeof buffer, &got, nullptr) && got > 0) {
        result.output.append(buffer, got);
        notePeak();
    }
    ::WaitForSingleObject(processHandle.Get(), timeoutMs);
    ::GetExitCodeProcess(processHandle.Get(), &result.exitCode);
    // One last sample after the wait; a child still running after timeoutMs leaves exitCode as
    // STILL_ACTIVE.
    notePeak();
    return result;
}

}  // namespace pelorin::testing
