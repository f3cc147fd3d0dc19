/*
 * Implements the durable file on Windows over a file handle. Each write gets its offset through an
 * OVERLAPPED structure, and FlushFileBuffers runs after every write and truncation so the data is
 * on the disk before success is reported.
 */
#include "history/durable_file.h"

#include <windows.h>

#include "win/handles.h"

namespace pelorin {
namespace {

// The reason carries only the numeric error code.
std::string SystemMessage(DWORD code) {
    return "Windows error " + std::to_string(code);
}

class Win32DurableFile final : public DurableFile {
public:
    explicit Win32DurableFile(HANDLE file) : file(file) {}

    std::uint64_t Size() const override {
        LARGE_INTEGER size{};
        return GetFileSizeEx(file.Get(), &size) ? static_cast<std::uint64_t>(size.QuadPart) : 0;
    }

    bool WriteAt(std::uint64_t offset, const void* data, std::size_t size, std::string& error) override {
        OVERLAPPED at{};
        // The 64-bit offset is split into 32-bit halves: offset 0x100000010 gives Offset 0x10 and
        // OffsetHigh 1.
        at.Offset = static_cast<DWORD>(offset);
        at.OffsetHigh = static_cast<DWORD>(offset >> 32);
        DWORD wrote = 0;
        // A write that reports fewer bytes than asked for counts as a failure and is not
        // continued.
        if (!WriteFile(file.Get(), data, static_cast<DWORD>(size), &wrote, &at) || wrote != size) {
            error = SystemMessage(GetLastError());
            return false;
        }
        if (!FlushFileBuffers(file.Get())) {
            error = SystemMessage(GetLastError());
            return false;
        }
        return true;
    }

    bool Truncate(std::uint64_t size, std::string& error) override {
        LARGE_INTEGER at{};
        at.QuadPart = static_cast<LONGLONG>(size);
        // SetEndOfFile cuts the file at the file pointer, so the pointer is moved to `size` first.
        if (!SetFilePointerEx(file.Get(), at, nullptr, FILE_BEGIN) || !SetEndOfFile(file.Get()) ||
            !FlushFileBuffers(file.Get())) {
            error = SystemMessage(GetLastError());
            return false;
        }
        return true;
    }

private:
    win::KernelHandle file;
};

}  // namespace

std::unique_ptr<DurableFile> OpenDurableFile(const std::filesystem::path& path, std::string& error) {
    // OPEN_ALWAYS opens an existing file without emptying it, or creates a new one.
    // FILE_SHARE_READ lets readers open the file while this handle holds it for writing.
    const HANDLE file = CreateFileW(path.c_str(), GENERIC_WRITE, FILE_SHARE_READ, nullptr,
                                    OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
        error = SystemMessage(GetLastError());
        return nullptr;
    }
    return std::make_unique<Win32DurableFile>(file);
}

}  // namespace pelorin
