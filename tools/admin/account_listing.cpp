/*
 * Writes the accounts a run kept as plain names or as RFC 4180 CSV. The text is gathered into a
 * piece and handed to write once the piece holds at least 64 KiB, so a long listing takes few
 * writes and little memory.
 */
#include "account_listing.h"

#include "protocol/listed_accounts.h"

namespace pelorin::admin {

namespace {

// What is gathered before it is written: large enough for few writes, small beside the listing.
constexpr std::size_t kPieceBytes = 64 * 1024;

}  // namespace

std::string CsvField(std::string_view field) {
    if (field.find_first_of(",\"\r\n") == std::string_view::npos) return std::string(field);
    std::string quoted = "\"";
    for (const char c : field) {
        if (c == '"') quoted += '"';
        quoted += c;
    }
    return quoted + "\"";
}

void WriteAccountList(const std::vector<std::string>& accounts, ListFormat format,
                      const std::function<void(std::string_view)>& write) {
    if (format == ListFormat::kPane) return;
    const bool csv = format == ListFormat::kCsv;
    const std::string_view end = csv ? "\r\n" : "\n";
    std::string piece;
    if (csv) piece = "account" + std::string(end);
    for (const std::string& account : accounts) {
        const std::string name = ListedAccountName(account);
        piece += csv ? CsvField(name) : name;
        piece += end;
        // A piece is flushed once it reaches kPieceBytes, so it may pass that size by one name.
        // The rest goes out after the loop, so an empty list in kNames writes nothing.
        if (piece.size() >= kPieceBytes) {
            write(piece);
            piece.clear();
        }
    }
    if (!piece.empty()) write(piece);
}

}  // namespace pelorin::admin
