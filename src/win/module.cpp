#include "win/module.h"

#include "win/text.h"

#include <windows.h>

namespace pelorin::win {

std::string ModulePath() {
    wchar_t buffer[MAX_PATH] = {};
    const DWORD length = ::GetModuleFileNameW(nullptr, buffer, MAX_PATH);
    if (length == 0 || length >= MAX_PATH) return {};
    return Narrow(std::wstring_view(buffer, length));
}

}  // namespace pelorin::win
