#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>

#include "atomic_file.h"
#include "data_folder.h"

namespace pelorin::refserver {

// A recipient for the mailed log: printable ASCII without blanks or the characters that
// structure an address header, exactly one "@" with text on both sides.
bool IsValidRecipient(std::string_view address);

struct MailResult {
    WriteOutcome outcome = WriteOutcome::kNotWritten;
    std::string fileName;  // the message's file in the outbox, when written
};

// Writes the log as an RFC 5322 message (plain UTF-8 text, CR LF line ends) addressed to
// `recipient`, as a new ".eml" file in the outbox folder of the data folder, created (0700)
// when missing and refused like the data folder when it is a link or not private. The file
// appears whole or not at all; `error` says why when it is not kWritten.
class LogMailer {
public:
    static constexpr char kOutboxName[] = "outbox";

    // `dataFolder` outlives the mailer; `syncFolder` is replaced only by tests.
    explicit LogMailer(const DataFolder& dataFolder, FolderSync syncFolder = SyncFolderToDisk);

    MailResult Send(std::string_view recipient, std::string_view logText, std::string& error);

private:
    const DataFolder& dataFolder;
    FolderSync syncFolder;
    std::uint64_t sent = 0;
};

}  // namespace pelorin::refserver
