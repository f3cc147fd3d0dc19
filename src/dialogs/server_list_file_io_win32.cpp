/*
 * Reads and writes a server list file in one piece through Win32 file handles. Each failure is
 * turned into the system's text for the last error. Each opened handle is held by a KernelHandle
 * for the rest of the function. Reading refuses a file over kMaxServerListFileBytes before any
 * buffer is made, and writing replaces whatever file was there.
 */
#include "dialogs/server_list_file_io_win32.h"

#include "servers/server_list_file.h"
#include "win/handles.h"
#include "win/system_error.h"
#include "win/text.h"

namespace pelorin::dialogs {
namespace {

std::string SystemReason(DWORD error) {
    return win::Narrow(win::SystemErrorText(error));
}

// CreateFile's failure is not the null handle the owner knows.
win::KernelHandle OpenedFile(HANDLE file) {
    // CreateFileW reports failure as INVALID_HANDLE_VALUE, not null, so it is mapped to null here
    // and a single `!file` test catches every failed open.
    return win::KernelHandle(file == INVALID_HANDLE_VALUE ? nullptr : file);
}

}  // namespace

bool ReadListFileBytes(const std::wstring& path, std::string& bytes, bool& tooLarge,
                       std::string& reason) {
    // Cleared first, so that every false return other than the size refusal leaves it false.
    tooLarge = false;
    // OPEN_EXISTING fails on a missing file instead of creating one.
    const win::KernelHandle file =
        OpenedFile(::CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr,
                                 OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!file) {
        reason = SystemReason(::GetLastError());
        return false;
    }
    LARGE_INTEGER size{};
    if (!::GetFileSizeEx(file.Get(), &size)) {
        reason = SystemReason(::GetLastError());
        return false;
    }
    // The size is checked before the buffer is sized, so an oversized file never costs its size in
    // memory; `reason` is left untouched in this case.
    if (size.QuadPart > static_cast<LONGLONG>(kMaxServerListFileBytes)) {
        tooLarge = true;
        return false;
    }
    bytes.assign(static_cast<std::size_t>(size.QuadPart), '\0');
    DWORD read = 0;
    // An empty file skips ReadFile and succeeds with empty `bytes`; a read that returns fewer
    // bytes than the size counts as a failure.
    if (!bytes.empty() &&
        (!::ReadFile(file.Get(), bytes.data(), static_cast<DWORD>(bytes.size()), &read, nullptr) ||
         read != bytes.size())) {
        reason = SystemReason(::GetLastError());
        return false;
    }
    return true;
}

bool WriteListFileBytes(const std::wstring& path, const std::string& bytes, std::string& reason) {
    // With share mode 0, no one else can open the file while it is written; CREATE_ALWAYS empties
    // an existing file or makes a new one.
    const win::KernelHandle file = OpenedFile(::CreateFileW(
        path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!file) {
        reason = SystemReason(::GetLastError());
        return false;
    }
    DWORD written = 0;
    // A partial write counts as a failure, just as a failed call does.
    if (!::WriteFile(file.Get(), bytes.data(), static_cast<DWORD>(bytes.size()), &written,
                     nullptr) ||
        written != bytes.size()) {
        reason = SystemReason(::GetLastError());
        return false;
    }
    return true;
}

}  // namespace pelorin::dialogs
