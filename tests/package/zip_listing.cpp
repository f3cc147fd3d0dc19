/*
 * Lists a ZIP file's entry names by reading the whole file into memory, finding the
 * end-of-central-directory record by scanning backwards for its signature, and then walking the
 * central directory entries from the offset that record gives. Every read is bounded by the end
 * record's position, so a damaged or truncated archive yields nothing instead of reading out of
 * range.
 */
#include "zip_listing.h"

#include <cstdint>
#include <fstream>
#include <iterator>

namespace pelorin::testing {
namespace {

constexpr std::uint32_t kEndOfDirectorySignature = 0x06054b50;
constexpr std::uint32_t kDirectoryEntrySignature = 0x02014b50;
constexpr std::size_t kEndOfDirectorySize = 22;
constexpr std::size_t kDirectoryEntrySize = 46;
// The end record sits in the last 22 bytes plus a comment of at most 65535 bytes.
constexpr std::size_t kEndOfDirectorySearch = kEndOfDirectorySize + 0xFFFF;
// Our packages are a few megabytes; a larger file is not one of them.
constexpr std::uintmax_t kLargestZip = 256u * 1024 * 1024;

// Reads `size` bytes at `at` as a little-endian number, highest byte first, so bytes 50 4B 05 06
// give 0x06054b50. The caller keeps at + size within the vector.
std::uint32_t Little(const std::vector<unsigned char>& bytes, std::size_t at, int size) {
    std::uint32_t value = 0;
    for (int i = size - 1; i >= 0; --i) value = (value << 8) | bytes[at + i];
    return value;
}

}  // namespace

std::optional<std::vector<std::string>> ZipEntryNames(const std::filesystem::path& zip) {
    std::error_code error;
    const std::uintmax_t size = std::filesystem::file_size(zip, error);
    if (error || size < kEndOfDirectorySize || size > kLargestZip) return std::nullopt;
    std::ifstream file(zip, std::ios::binary);
    const std::vector<unsigned char> bytes((std::istreambuf_iterator<char>(file)),
                                           std::istreambuf_iterator<char>());
    if (bytes.size() != size) return std::nullopt;

    // The end record: its signature, searched backwards over the comment.
    const std::size_t lowest = size > kEndOfDirectorySearch ? size - kEndOfDirectorySearch : 0;
    // Starts at the last offset where an end record can begin and steps back one byte at a time. A
    // 100-byte file is scanned from 78 down to 0.
    std::size_t end = size - kEndOfDirectorySize;
    while (Little(bytes, end, 4) != kEndOfDirectorySignature) {
        if (end == lowest) return std::nullopt;
        --end;
    }
    // Offset 10 of the end record holds the total entry count, and offset 16 holds the directory's
    // start offset.
    const std::uint32_t count = Little(bytes, end + 10, 2);
    std::size_t at = Little(bytes, end + 16, 4);

    std::vector<std::string> names;
    for (std::uint32_t i = 0; i < count; ++i) {
        // Each fixed entry header must end before the end record and start with its signature.
        // Offsets 28, 30 and 32 give the name, extra and comment lengths.
        if (at + kDirectoryEntrySize > end || Little(bytes, at, 4) != kDirectoryEntrySignature)
            return std::nullopt;
        const std::size_t nameLength = Little(bytes, at + 28, 2);
        const std::size_t extraLength = Little(bytes, at + 30, 2);
        const std::size_t commentLength = Little(bytes, at + 32, 2);
        const std::size_t next =
            at + kDirectoryEntrySize + nameLength + extraLength + commentLength;
        if (next > end) return std::nullopt;
        const auto name = bytes.begin() + static_cast<std::ptrdiff_t>(at + kDirectoryEntrySize);
        names.emplace_back(name, name + static_cast<std::ptrdiff_t>(nameLength));
        at = next;
    }
    return names;
}

}  // namespace pelorin::testing
