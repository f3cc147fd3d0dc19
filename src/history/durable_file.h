#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>

namespace pelorin {

// A file written in blocks at given places, each on the disk before the write returns, so a
// crash or a power loss keeps everything a write was told succeeded.
class DurableFile {
public:
    virtual ~DurableFile() = default;
    virtual std::uint64_t Size() const = 0;
    // Writes and flushes to the disk; false with a reason in `error` (a full disk, say).
    virtual bool WriteAt(std::uint64_t offset, const void* data, std::size_t size,
                         std::string& error) = 0;
    // Cuts the file to `size` bytes, on the disk before it returns.
    virtual bool Truncate(std::uint64_t size, std::string& error) = 0;
};

// Opens (creating it, readable by its owner only where the system has such modes) the file
// for durable writes; null with a reason in `error`.
std::unique_ptr<DurableFile> OpenDurableFile(const std::filesystem::path& path, std::string& error);

using DurableFileOpener =
    std::function<std::unique_ptr<DurableFile>(const std::filesystem::path&, std::string&)>;

}  // namespace pelorin
