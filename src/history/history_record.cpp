/*
 * Encodes a HistoryRecord into a fixed 32-byte block and decodes such a block back, refusing any
 * whose version, checksum, kind or quiet byte does not hold. Put and Get write and read integers a
 * byte at a time, lowest byte first, so the layout is the same on any host byte order.
 */
#include "history/history_record.h"

namespace pelorin {
namespace {

constexpr std::uint8_t kLayoutVersion = 1;
// The checksum fills the last four bytes, 28 to 31, and covers bytes 0 to 27.
constexpr std::size_t kChecksumAt = kHistoryRecordBytes - 4;

// CRC-32 (IEEE), a byte at a time: reading a month of records checks half a million blocks.
constexpr std::array<std::uint32_t, 256> MakeCrcTable() {
    std::array<std::uint32_t, 256> table{};
    for (std::uint32_t n = 0; n < 256; ++n) {
        std::uint32_t crc = n;
        // 0u - (crc & 1u) is all ones when the low bit is set and zero otherwise, so the
        // polynomial is folded in without a branch.
        for (int bit = 0; bit < 8; ++bit) crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
        table[n] = crc;
    }
    return table;
}
constexpr std::array<std::uint32_t, 256> kCrcTable = MakeCrcTable();

void Put32(std::uint8_t* at, std::uint32_t value) {
    for (int i = 0; i < 4; ++i) at[i] = static_cast<std::uint8_t>(value >> (8 * i));
}

void Put64(std::uint8_t* at, std::uint64_t value) {
    for (int i = 0; i < 8; ++i) at[i] = static_cast<std::uint8_t>(value >> (8 * i));
}

std::uint32_t Get32(const std::uint8_t* at) {
    std::uint32_t value = 0;
    for (int i = 0; i < 4; ++i) value |= static_cast<std::uint32_t>(at[i]) << (8 * i);
    return value;
}

std::uint64_t Get64(const std::uint8_t* at) {
    std::uint64_t value = 0;
    for (int i = 0; i < 8; ++i) value |= static_cast<std::uint64_t>(at[i]) << (8 * i);
    return value;
}

}  // namespace

std::uint32_t Crc32(const std::uint8_t* bytes, std::size_t size) {
    std::uint32_t crc = 0xFFFFFFFFu;
    for (std::size_t i = 0; i < size; ++i) crc = kCrcTable[(crc ^ bytes[i]) & 0xFFu] ^ (crc >> 8);
    // The all-ones start and the final inversion are part of the standard CRC-32, so the value
    // matches other CRC-32 tools.
    return ~crc;
}

// Little-endian: version, kind, reason, flags, time, connect, greeting, total, extra, checksum.
HistoryBlock EncodeHistoryRecord(const HistoryRecord& record) {
    HistoryBlock block{};
    block[0] = kLayoutVersion;
    block[1] = static_cast<std::uint8_t>(record.kind);
    block[2] = record.reason;
    block[3] = record.quiet ? 1 : 0;
    // A negative time survives the round trip: the cast keeps its two's-complement bits and
    // DecodeHistoryRecord casts them back.
    Put64(&block[4], static_cast<std::uint64_t>(record.timeMs));
    Put32(&block[12], record.connectMs);
    Put32(&block[16], record.greetingMs);
    Put32(&block[20], record.totalMs);
    Put32(&block[24], record.extra);
    Put32(&block[kChecksumAt], Crc32(block.data(), kChecksumAt));
    return block;
}

std::optional<HistoryRecord> DecodeHistoryRecord(const std::uint8_t* block) {
    // The checksum is checked before any field is read, so a torn or damaged block is refused
    // whatever its fields hold.
    if (block[0] != kLayoutVersion || Get32(&block[kChecksumAt]) != Crc32(block, kChecksumAt)) {
        return std::nullopt;
    }
    const std::uint8_t kind = block[1];
    // A kind outside 1 to 9, or a flag byte other than 0 or 1, is refused even with a good
    // checksum, so the enum cast below only sees declared kinds.
    if (kind < static_cast<std::uint8_t>(HistoryKind::kProbe) ||
        kind > static_cast<std::uint8_t>(HistoryKind::kAcknowledged) || block[3] > 1) {
        return std::nullopt;
    }
    HistoryRecord record;
    record.kind = static_cast<HistoryKind>(kind);
    record.reason = block[2];
    record.quiet = block[3] == 1;
    record.timeMs = static_cast<std::int64_t>(Get64(&block[4]));
    record.connectMs = Get32(&block[12]);
    record.greetingMs = Get32(&block[16]);
    record.totalMs = Get32(&block[20]);
    record.extra = Get32(&block[24]);
    return record;
}

}  // namespace pelorin
