/*
 * Reads the account and result files whole under a byte bound, tells whether a path names
 * anything, and works out what a file of records needs before its next record. Every path arrives
 * as UTF-8 and goes through PathOf. ReadWholeFile reports its outcome as a FileRead kind, with a
 * reason only for kFailed.
 */
#include "accounts/bulk_files.h"

#include "core/csv_text.h"

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <system_error>

namespace pelorin {

namespace {

std::filesystem::path PathOf(const std::string& utf8) {
    // The bytes are taken as char8_t so that std::filesystem::path reads them as UTF-8 and not in
    // the platform's narrow encoding.
    const auto* begin = reinterpret_cast<const char8_t*>(utf8.data());
    return std::filesystem::path(std::u8string(begin, begin + utf8.size()));
}

}  // namespace

FileRead ReadWholeFile(const std::string& path, std::size_t maxBytes, std::string& content,
                       std::string& reason) {
    std::error_code error;
    const std::filesystem::path where = PathOf(path);
    const auto status = std::filesystem::status(where, error);
    // Checked before error, so a missing path yields kMissing whatever error holds.
    if (status.type() == std::filesystem::file_type::not_found) return FileRead::kMissing;
    if (error) {
        reason = error.message();
        return FileRead::kFailed;
    }
    if (!std::filesystem::is_regular_file(status)) {
        reason = "not a regular file";
        return FileRead::kFailed;
    }
    std::ifstream in(where, std::ios::binary);
    if (!in) {
        reason = std::strerror(errno);
        return FileRead::kFailed;
    }
    // Read in pieces up to one byte past the bound: the size the system gives may be stale.
    content.clear();
    char piece[64 * 1024];
    while (in) {
        in.read(piece, sizeof piece);
        content.append(piece, static_cast<std::size_t>(in.gcount()));
        // Checked after each 64 KiB piece. With maxBytes 65,536, a 70,000-byte file reaches 65,536
        // after the first piece and 70,000 after the second, so it is refused. The content is
        // cleared on refusal.
        if (content.size() > maxBytes) {
            content.clear();
            return FileRead::kTooLarge;
        }
    }
    if (in.bad()) {
        reason = "read error";
        return FileRead::kFailed;
    }
    return FileRead::kRead;
}

bool FileExists(const std::string& path) {
    std::error_code error;
    // symlink_status, so a dangling link counts as existing.
    return std::filesystem::symlink_status(PathOf(path), error).type() !=
           std::filesystem::file_type::not_found;
}

std::string TornRecordEnd(std::string_view existing) {
    if (EndsInsideQuotes(existing)) return "\"\r\n";
    if (!existing.empty() && existing.back() != '\n') return "\r\n";
    return {};
}

}  // namespace pelorin
