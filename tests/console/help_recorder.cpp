// Stands in for the help viewer: appends its command line to the file named by
// PELORIN_HELP_RECORD, so a test can see what the shell was asked to open.
#include <windows.h>

#include <cstdio>

int wmain() {
    wchar_t record[MAX_PATH] = {};
    if (!::GetEnvironmentVariableW(L"PELORIN_HELP_RECORD", record, MAX_PATH)) return 1;
    FILE* file = _wfopen(record, L"ab");
    if (!file) return 1;
    const wchar_t* line = ::GetCommandLineW();
    std::fwrite(line, sizeof(wchar_t), wcslen(line), file);
    std::fclose(file);
    return 0;
}
