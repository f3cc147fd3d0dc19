#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "history/durable_file.h"
#include "history/history_record.h"

namespace pelorin {

// One server's history: a folder of day files (UTC days, "YYYY-MM-DD.hist"), records appended
// in fixed checksummed blocks and each made durable before Append returns. A crash loses at
// most the record being written; its torn block is skipped on reading and overwritten by the
// next append. Days older than the retention are dropped whole, oldest first.
class HistoryStore {
public:
    struct Options {
        std::filesystem::path folder;  // of this server, under the program's own data folder
        int retentionDays = 90;
        DurableFileOpener open = OpenDurableFile;
    };

    explicit HistoryStore(Options options);

    // False when the record could not be made durable; LastError() says why. Nothing written
    // before is touched, and the next append writes at the same place again.
    bool Append(const HistoryRecord& record);
    const std::string& LastError() const { return lastError; }

    struct Reading {
        std::vector<HistoryRecord> records;  // fromMs <= time < toMs, in time order
        // Blocks that failed their checksum (a crash's torn last block, or damage on disk) and
        // day files that could not be read: skipped, for the reader to report once.
        std::size_t damagedBlocks = 0;
        std::vector<std::filesystem::path> unreadableFiles;
    };
    Reading Read(std::int64_t fromMs, std::int64_t toMs) const;

    // Removes the day files wholly older than the retention before nowMs; the number removed.
    std::size_t DropExpired(std::int64_t nowMs);

    static std::string DayFileName(std::int64_t timeMs);

private:
    bool OpenDayFile(std::int64_t day);

    Options options;
    std::unique_ptr<DurableFile> file;
    std::int64_t openDay = INT64_MIN;
    std::uint64_t goodBytes = 0;  // whole blocks in the open file
    std::string lastError;
};

// Retention bounds: a day is the shortest that still shows yesterday; ten years keeps the
// folder of a 1 s probe under 10 GB.
inline constexpr int kMinRetentionDays = 1;
inline constexpr int kMaxRetentionDays = 3650;
inline constexpr int kDefaultRetentionDays = 90;
// A day file holds a probe a second of one server with room to spare; a record beyond it is
// refused and said so, rather than letting a runaway clock or loop fill the disk.
inline constexpr std::uint64_t kMaxDayFileBytes = 4 * 86400 * kHistoryRecordBytes;

}  // namespace pelorin
