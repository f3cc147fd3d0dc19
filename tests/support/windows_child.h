#pragma once

// Starting Windows programs from the Windows tests, under Wine.

#include <windows.h>

#include <string>
#include <string_view>

namespace pelorin::testing {

// A path of the build machine ("/work/x") as Windows programs under Wine see it ("Z:\work\x").
std::wstring BuildMachinePath(std::string_view path);

struct ChildOutput {
    DWORD exitCode = 0xFFFFFFFF;  // also when the program could not be started
    std::string output;           // stdout and stderr together
    // The larger of its peak working set and peak committed memory; 0 when not known.
    SIZE_T peakBytes = 0;
};

// Where the child's stderr goes: into the same pipe as stdout, or to the NUL device, for a
// test of what stdout alone carries.
enum class ChildErrors { kWithOutput, kDiscarded };

// Runs the command line with stdout and stderr in one pipe (or stderr discarded), reads until
// the program closes it, then waits up to timeoutMs for the program to end.
ChildOutput RunCapturingOutput(const std::wstring& commandLine, DWORD timeoutMs,
                               ChildErrors errors = ChildErrors::kWithOutput);

}  // namespace pelorin::testing
