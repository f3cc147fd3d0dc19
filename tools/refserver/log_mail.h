#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>

namespace pelorin::refserver {

// A recipient for the mailed log: printable ASCII without blanks or the characters that
// structure an address header, exactly one "@" with text on both sides.
bool IsValidRecipient(std::string_view address);

// Writes the log as an RFC 5322 message (plain UTF-8 text, CR LF line ends) addressed to
// `recipient`, as a new ".eml" file in the outbox folder, created when missing. The file
// appears whole or not at all. Returns the file's path, or an empty path with a reason.
class LogMailer {
public:
    static constexpr char kOutboxName[] = "outbox";

    explicit LogMailer(std::filesystem::path dataFolder);

    std::filesystem::path Send(std::string_view recipient, std::string_view logText,
                               std::string& error);

private:
    std::filesystem::path outbox;
    std::uint64_t sent = 0;
};

}  // namespace pelorin::refserver
