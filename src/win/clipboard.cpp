#include "win/clipboard.h"

#include "win/text.h"

#include <cstring>

namespace pelorin::win {
namespace {

// Another program may hold the clipboard for a moment: a few short tries, then give up.
constexpr int kOpenTries = 5;
constexpr DWORD kOpenRetryMs = 20;

bool OpenClipboardSoon(HWND owner) {
    for (int attempt = 0; attempt < kOpenTries; ++attempt) {
        if (::OpenClipboard(owner)) return true;
        ::Sleep(kOpenRetryMs);
    }
    return false;
}

}  // namespace

bool SetClipboardText(HWND owner, std::string_view utf8) {
    const std::wstring wide = Widen(utf8);
    const SIZE_T bytes = (wide.size() + 1) * sizeof(wchar_t);
    HGLOBAL memory = ::GlobalAlloc(GMEM_MOVEABLE, bytes);
    if (!memory) return false;
    void* target = ::GlobalLock(memory);
    if (!target) {
        ::GlobalFree(memory);
        return false;
    }
    std::memcpy(target, wide.c_str(), bytes);
    ::GlobalUnlock(memory);
    if (!OpenClipboardSoon(owner)) {
        ::GlobalFree(memory);
        return false;
    }
    ::EmptyClipboard();
    // Once taken, the memory belongs to the clipboard.
    const bool taken = ::SetClipboardData(CF_UNICODETEXT, memory) != nullptr;
    ::CloseClipboard();
    if (!taken) ::GlobalFree(memory);
    return taken;
}

}  // namespace pelorin::win
