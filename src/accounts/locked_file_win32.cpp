/*
 * Win32 side of LockedFile: the sharing mode itself is the lock, so Open has no separate locking
 * step, and a second opening for writing fails with a sharing violation, reported as kInUse. Held
 * stores the handle that ReadAll and Append use.
 */
#include "accounts/locked_file.h"

#include <windows.h>

#include "accounts/handle_io_win32.h"
#include "win/handles.h"
#include "win/text.h"

namespace pelorin {

struct LockedFile::Held {
    win::KernelHandle file;
};

LockedFile::LockedFile(std::unique_ptr<Held> held) : held(std::move(held)) {}
LockedFile::~LockedFile() = default;

std::unique_ptr<LockedFile> LockedFile::Open(const std::string& path, FileProblem& problem) {
    // Others may read the file while the run holds it, never write or delete it: a second run
    // asks for writing and is refused with a sharing violation.
    const HANDLE handle =
        ::CreateFileW(win::Widen(path).c_str(), FILE_READ_DATA | FILE_APPEND_DATA | SYNCHRONIZE,
                      FILE_SHARE_READ, nullptr, OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (handle == INVALID_HANDLE_VALUE) {
        // Only a sharing violation means another holder; every other error keeps the system's
        // number.
        problem = ::GetLastError() == ERROR_SHARING_VIOLATION
                      ? FileProblem{FileRefusal::kInUse, {}}
                      : FileProblem{FileRefusal::kSystem, win32_file::LastErrorText()};
        return nullptr;
    }
    auto held = std::make_unique<Held>();
    // The handle is put in held before the type check, so it has an owner on the early return
    // below.
    held->file = win::KernelHandle(handle);
    // FILE_TYPE_DISK rules out pipes and character devices opened by the name.
    if (::GetFileType(handle) != FILE_TYPE_DISK) {
        problem = {FileRefusal::kNotRegular, {}};
        return nullptr;
    }
    problem = {};
    return std::make_unique<LockedFile>(std::move(held));
}

FileRead LockedFile::ReadAll(std::size_t maxBytes, std::string& content, std::string& reason) {
    return win32_file::ReadFromStart(held->file.Get(), maxBytes, content, reason);
}

bool LockedFile::Append(std::string_view text, std::string& reason) {
    return win32_file::AppendAll(held->file.Get(), text, reason);
}

}  // namespace pelorin
