#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>

namespace pelorin {

// What the history keeps of a server: every probe, and every alarm, reminder, recovery,
// slowness warning, mute and acknowledgement.
enum class HistoryKind : std::uint8_t {
    kProbe = 1,
    kAlarm = 2,
    kReminder = 3,
    kRecovered = 4,   // extra: seconds it was down
    kSlow = 5,
    kSlowOver = 6,
    kMuted = 7,       // extra: minutes muted, 0 until resumed
    kResumed = 8,
    kAcknowledged = 9,
};

struct HistoryRecord {
    HistoryKind kind = HistoryKind::kProbe;
    std::int64_t timeMs = 0;     // UTC, milliseconds since 1970
    std::uint8_t reason = 0;     // a probe's failure (the session's typed reason); 0 when reached
    bool quiet = false;          // an event while muted or in maintenance
    std::uint32_t connectMs = 0; // a probe's connect, greeting and whole times
    std::uint32_t greetingMs = 0;
    std::uint32_t totalMs = 0;
    std::uint32_t extra = 0;

    bool Reached() const { return reason == 0; }
    bool operator==(const HistoryRecord&) const = default;
};

// Each record is written as one fixed block with its own checksum, so a block cut short by a
// crash, or damaged on disk, is known as such and never taken for another record; a fixed size
// also keeps every record after a damaged one in step.
inline constexpr std::size_t kHistoryRecordBytes = 32;
using HistoryBlock = std::array<std::uint8_t, kHistoryRecordBytes>;

HistoryBlock EncodeHistoryRecord(const HistoryRecord& record);
// nullopt for a block whose checksum or layout version does not hold.
std::optional<HistoryRecord> DecodeHistoryRecord(const std::uint8_t* block);

std::uint32_t Crc32(const std::uint8_t* bytes, std::size_t size);

}  // namespace pelorin
