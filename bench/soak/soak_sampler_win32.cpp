// Prints one sample of the console's resources: GDI and USER objects, kernel handles, the
// working set and the pane's entry count, read from outside its process.
#include <windows.h>
#include <psapi.h>

#include <cstdio>
#include <string>

#include "dialogs/dialog_texts.h"
#include "resources/resource_ids.h"
#include "win/handles.h"
#include "win/text.h"

namespace {

// Closes the process handle however the sample ends.
using ProcessHandle = pelorin::win::KernelHandle;

}  // namespace

int wmain() {
    const std::wstring caption = pelorin::win::Widen(pelorin::dialogs::kApplicationTitle);
    HWND console = ::FindWindowW(L"#32770", caption.c_str());
    if (console == nullptr) {
        std::printf("no console window\n");
        return 1;
    }
    DWORD processId = 0;
    ::GetWindowThreadProcessId(console, &processId);
    const ProcessHandle process(
        ::OpenProcess(PROCESS_QUERY_INFORMATION | PROCESS_VM_READ, FALSE, processId));
    if (process.Get() == nullptr) {
        std::printf("cannot open process %lu\n", processId);
        return 1;
    }
    DWORD handles = 0;
    ::GetProcessHandleCount(process.Get(), &handles);
    PROCESS_MEMORY_COUNTERS memory{};
    memory.cb = sizeof memory;
    ::GetProcessMemoryInfo(process.Get(), &memory, sizeof memory);
    DWORD_PTR entries = 0;
    ::SendMessageTimeoutW(::GetDlgItem(console, IDC_PANE), LB_GETCOUNT, 0, 0, SMTO_ABORTIFHUNG,
                          5000, &entries);
    std::printf("gdi=%lu user=%lu handles=%lu working_set_kb=%lu pane_entries=%lu\n",
                ::GetGuiResources(process.Get(), GR_GDIOBJECTS),
                ::GetGuiResources(process.Get(), GR_USEROBJECTS), handles,
                static_cast<unsigned long>(memory.WorkingSetSize / 1024),
                static_cast<unsigned long>(entries));
    return 0;
}
