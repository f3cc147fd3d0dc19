#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "history/durable_file.h"

namespace pelorin {

// Who changed what, and when: one line for every administration command run, in a UTF-8
// comma-separated file with the header "time,server,command,account,outcome,server_line".
// Never a password. Each line is on the disk before Append returns; a line cut short by a
// crash is skipped on reading and written over by the next append.
struct JournalEntry {
    std::string time;     // ISO 8601 with the local offset
    std::string server;
    std::string command;  // the keyword, e.g. AUSR
    std::string account;  // empty for commands without one
    std::string outcome;  // "done", "refused", "failed"
    std::string serverLine;  // the refusing line, when refused

    bool operator==(const JournalEntry&) const = default;
};

// When the journal passes this, it becomes "<name>.1" (replacing an older one) and a new one
// begins: two files of this size hold years of an administrator's commands.
inline constexpr std::uint64_t kMaxJournalBytes = 16 * 1024 * 1024;
// A line longer than this is cut: a server's refusing line is one line of a reply.
inline constexpr std::size_t kMaxJournalFieldBytes = 1024;

class AdminJournal {
public:
    explicit AdminJournal(std::filesystem::path file, DurableFileOpener open = OpenDurableFile);

    bool Append(const JournalEntry& entry);
    const std::string& LastError() const { return lastError; }

    struct Reading {
        std::vector<JournalEntry> entries;  // oldest first, the older file's included
        bool tornLastLine = false;
        std::size_t badLines = 0;
    };
    Reading Read() const;

    const std::filesystem::path& File() const { return file; }

private:
    bool Open();

    std::filesystem::path file;
    DurableFileOpener open;
    std::unique_ptr<DurableFile> out;
    std::uint64_t endOfLastLine = 0;
    std::string lastError;
};

}  // namespace pelorin
