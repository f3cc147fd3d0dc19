/*
 * Win32 counterparts of the POSIX descriptor helpers: appending a whole text in bounded chunks and
 * reading a file from offset zero, both reporting failure as "error N" from GetLastError.
 */
#include "accounts/handle_io_win32.h"

namespace pelorin::win32_file {

std::string LastErrorText() {
    return "error " + std::to_string(::GetLastError());
}

bool AppendAll(HANDLE file, std::string_view text, std::string& reason) {
    while (!text.empty()) {
        // At most 65536 bytes a call, so the size fits the DWORD that WriteFile takes: a text of
        // 100000 bytes goes out as 65536, then 34464.
        const DWORD chunk = static_cast<DWORD>(text.size() > 65536 ? 65536 : text.size());
        DWORD count = 0;
        // A call that writes nothing counts as a failure too, so the loop ends instead of
        // repeating it.
        if (!::WriteFile(file, text.data(), chunk, &count, nullptr) || count == 0) {
            reason = LastErrorText();
            return false;
        }
        text.remove_prefix(count);
    }
    return true;
}

FileRead ReadFromStart(HANDLE file, std::size_t maxBytes, std::string& content,
                       std::string& reason) {
    content.clear();
    char piece[64 * 1024];
    unsigned long long at = 0;
    for (;;) {
        // The offset given each time: writes to an append-only handle go to the end whatever
        // the reads have moved.
        OVERLAPPED where{};
        where.Offset = static_cast<DWORD>(at);
        where.OffsetHigh = static_cast<DWORD>(at >> 32);
        DWORD count = 0;
        if (!::ReadFile(file, piece, sizeof piece, &count, &where)) {
            // ERROR_HANDLE_EOF at the end is a normal finish, like a zero count.
            if (::GetLastError() == ERROR_HANDLE_EOF) return FileRead::kRead;
            reason = LastErrorText();
            return FileRead::kFailed;
        }
        if (count == 0) return FileRead::kRead;
        content.append(piece, count);
        at += count;
        if (content.size() > maxBytes) {
            content.clear();
            return FileRead::kTooLarge;
        }
    }
}

}  // namespace pelorin::win32_file
