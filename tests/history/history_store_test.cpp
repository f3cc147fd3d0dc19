/*
 * Tests the day-file history store. Records are encoded into fixed-size blocks checked by a CRC
 * and kept in one file per day. Appends must survive torn writes, a full disk and the day-file
 * bound, and retention drops whole days. The fixture gives each test a fresh folder and Options
 * pointing at it. Many tests write with one HistoryStore and read with another built from the same
 * Options, so the files, not in-memory state, carry the result. The full-disk test swaps the
 * opener through Options::open to wrap every DurableFile.
 */
#include "history/history_store.h"

#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <random>

namespace pelorin::testing {
namespace {

namespace fs = std::filesystem;

// kDay is one day in milliseconds; kToday is a whole multiple of it, so offsets under kDay stay
// within its day.
constexpr std::int64_t kDay = 86400000;
// 2026-12-13 00:00 UTC.
constexpr std::int64_t kToday = 20800 * kDay;

// Fixed connect and greeting times give every probe nonzero timing fields for the round-trip
// checks to cover.
HistoryRecord Probe(std::int64_t timeMs, std::uint8_t reason = 0, std::uint32_t totalMs = 3) {
    HistoryRecord record;
    record.timeMs = timeMs;
    record.reason = reason;
    record.connectMs = 1;
    record.greetingMs = 2;
    record.totalMs = totalMs;
    return record;
}

// A folder of its own under the temporary folder, removed with the test.
class HistoryStoreTest : public ::testing::Test {
protected:
    // Unlike the destructor's, this remove_all throws on failure, so a folder that cannot be
    // cleared stops the test before it starts.
    HistoryStoreTest() {
        folder = fs::temp_directory_path() /
                 ("pelorin-history-" + std::to_string(std::random_device{}()) + "-" +
                  ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(folder);
    }
    ~HistoryStoreTest() override {
        std::error_code ignored;
        fs::remove_all(folder, ignored);
    }
    // Only the folder is set; every other option keeps its default.
    HistoryStore::Options At() const {
        HistoryStore::Options options;
        options.folder = folder;
        return options;
    }
    fs::path folder;
};

TEST(HistoryRecordTest, BlocksReadBackAndADamagedOneIsKnown) {
    // totalMs is set close to the top of uint32_t so it must round-trip at full width; kind, quiet
    // and extra are moved off their defaults for the same reason.
    HistoryRecord record = Probe(kToday + 12345, 7, 4000000000u);
    record.kind = HistoryKind::kRecovered;
    record.quiet = true;
    record.extra = 600;
    HistoryBlock block = EncodeHistoryRecord(record);
    EXPECT_EQ(DecodeHistoryRecord(block.data()), record);
    // Flipping one bit (0x10) at several offsets across the block must make decoding return
    // nothing rather than a wrong record.
    for (std::size_t byte : {0u, 1u, 9u, 27u, 31u}) {
        HistoryBlock damaged = block;
        damaged[byte] ^= 0x10;
        EXPECT_FALSE(DecodeHistoryRecord(damaged.data())) << "byte " << byte;
    }
    // 0xCBF43926 is the usual CRC-32 check value for the ASCII digits 1 to 9, pinning Crc32 to
    // that common variant.
    const std::uint8_t check[] = {'1', '2', '3', '4', '5', '6', '7', '8', '9'};
    EXPECT_EQ(Crc32(check, sizeof check), 0xCBF43926u);
}

TEST_F(HistoryStoreTest, RecordsOfSeveralDaysReadBackInTimeOrderWithinTheSpan) {
    HistoryStore store(At());
    // The four times fall on three days: two days back, yesterday with two records, and today.
    for (std::int64_t t : {kToday - 2 * kDay + 5, kToday - kDay + 10, kToday - kDay + 20, kToday + 1}) {
        ASSERT_TRUE(store.Append(Probe(t))) << store.LastError();
    }
    EXPECT_TRUE(fs::exists(folder / "2026-12-11.hist"));
    // Yesterday's file is exactly two blocks long, so day files carry no header.
    EXPECT_EQ(fs::file_size(folder / "2026-12-12.hist"), 2 * kHistoryRecordBytes);

    // A fresh store reads what the first one wrote. The span starts at yesterday's second record,
    // so the record before it and the one two days back drop out, leaving 3.
    const HistoryStore::Reading span = HistoryStore(At()).Read(kToday - kDay + 10, kToday + kDay);
    ASSERT_EQ(span.records.size(), 3u);
    EXPECT_EQ(span.records[0].timeMs, kToday - kDay + 10);
    EXPECT_EQ(span.records[2].timeMs, kToday + 1);
    EXPECT_EQ(span.damagedBlocks, 0u);
}

TEST_F(HistoryStoreTest, ACrashesTornBlockIsSkippedAndWrittenOver) {
    {
        HistoryStore store(At());
        for (int i = 0; i < 3; ++i) ASSERT_TRUE(store.Append(Probe(kToday + i)));
    }
    const fs::path day = folder / "2026-12-13.hist";
    // Cutting 5 bytes off the third block leaves it partial; reading counts it as one damaged
    // block, not a record.
    fs::resize_file(day, 3 * kHistoryRecordBytes - 5);  // the last write cut short
    HistoryStore::Reading torn = HistoryStore(At()).Read(kToday, kToday + kDay);
    EXPECT_EQ(torn.records.size(), 2u);
    EXPECT_EQ(torn.damagedBlocks, 1u);

    {
        HistoryStore after(At());
        // The new block must land where the torn one began, since the healed read finds three
        // whole records and nothing damaged.
        ASSERT_TRUE(after.Append(Probe(kToday + 10)));
        const HistoryStore::Reading healed = after.Read(kToday, kToday + kDay);
        ASSERT_EQ(healed.records.size(), 3u);
        EXPECT_EQ(healed.records[2].timeMs, kToday + 10);
        EXPECT_EQ(healed.damagedBlocks, 0u);
    }

    // Damage in the middle costs that record only. (A store holds its day file open against
    // other writers on Windows: it is closed first.)
    {
        std::fstream bytes(day, std::ios::in | std::ios::out | std::ios::binary);
        // Offset kHistoryRecordBytes + 6 falls inside the second block, so its check fails while
        // the blocks on either side still decode.
        bytes.seekp(kHistoryRecordBytes + 6);
        bytes.put('\x55');
    }
    const HistoryStore::Reading damaged = HistoryStore(At()).Read(kToday, kToday + kDay);
    EXPECT_EQ(damaged.records.size(), 2u);
    EXPECT_EQ(damaged.damagedBlocks, 1u);
}

// A disk that fills up after a number of blocks, writing part of the block it refuses.
class FillingFile : public DurableFile {
public:
    // room is held by reference so the test can change it between appends; every write consumes
    // one unit, even a refused one.
    FillingFile(std::unique_ptr<DurableFile> real, int& room) : real(std::move(real)), room(room) {}
    std::uint64_t Size() const override { return real->Size(); }
    bool WriteAt(std::uint64_t offset, const void* data, std::size_t size, std::string& error) override {
        // With room left the write passes through. Otherwise half the bytes are written and the
        // call fails, as when a disk fills mid-write.
        if (room-- > 0) return real->WriteAt(offset, data, size, error);
        real->WriteAt(offset, data, size / 2, error);
        error = "No space left on device";
        return false;
    }
    bool Truncate(std::uint64_t size, std::string& error) override { return real->Truncate(size, error); }

private:
    std::unique_ptr<DurableFile> real;
    int& room;
};

TEST_F(HistoryStoreTest, AFullDiskRefusesTheRecordAndSpoilsNothingWrittenBefore) {
    int room = 2;
    HistoryStore::Options options = At();
    // Every file the store opens is wrapped, so all its writes draw on the one room counter.
    options.open = [&room](const fs::path& path, std::string& error) -> std::unique_ptr<DurableFile> {
        auto real = OpenDurableFile(path, error);
        if (!real) return nullptr;
        return std::make_unique<FillingFile>(std::move(real), room);
    };
    HistoryStore store(options);
    EXPECT_TRUE(store.Append(Probe(kToday + 1)));
    EXPECT_TRUE(store.Append(Probe(kToday + 2)));
    // The third append finds room at 0 and leaves half a block behind; the fourth also fails
    // because room has gone below zero.
    EXPECT_FALSE(store.Append(Probe(kToday + 3)));
    EXPECT_EQ(store.LastError(), "No space left on device");
    EXPECT_FALSE(store.Append(Probe(kToday + 4)));
    room = 1;  // room again
    // With room 1 this append succeeds, and the read then finds three whole records and none
    // damaged, so the half blocks left by the failed appends were not kept in front of it.
    ASSERT_TRUE(store.Append(Probe(kToday + 5)));
    const HistoryStore::Reading reading = store.Read(kToday, kToday + kDay);
    ASSERT_EQ(reading.records.size(), 3u);
    EXPECT_EQ(reading.records[2].timeMs, kToday + 5);
    EXPECT_EQ(reading.damagedBlocks, 0u);
}

TEST_F(HistoryStoreTest, RetentionDropsWholeDaysOldestFirstAndLeavesOtherFiles) {
    HistoryStore::Options options = At();
    // Records go to six day files, from five days back to today. DropExpired just after today's
    // midnight removes the two oldest. With retentionDays 3, the day three back is still kept,
    // leaving four days.
    options.retentionDays = 3;
    HistoryStore store(options);
    for (int daysAgo = 5; daysAgo >= 0; --daysAgo) ASSERT_TRUE(store.Append(Probe(kToday - daysAgo * kDay + 7)));
    // A file outside the day-file naming must survive, so only day files are counted and deleted.
    std::ofstream(folder / "notes.txt") << "mine";
    EXPECT_EQ(store.DropExpired(kToday + 100), 2u);
    EXPECT_FALSE(fs::exists(folder / "2026-12-08.hist"));
    EXPECT_FALSE(fs::exists(folder / "2026-12-09.hist"));
    EXPECT_TRUE(fs::exists(folder / "2026-12-10.hist"));
    EXPECT_TRUE(fs::exists(folder / "notes.txt"));
    // The four remaining days hold one record each.
    EXPECT_EQ(store.Read(0, kToday + kDay).records.size(), 4u);
    // The store goes on appending to today's file.
    EXPECT_TRUE(store.Append(Probe(kToday + 8)));
}

TEST_F(HistoryStoreTest, ADayFileAtItsBoundRefusesMoreAndSaysWhichBound) {
    ASSERT_TRUE(HistoryStore(At()).Append(Probe(kToday)));
    // Growing today's file to the bound from outside makes a new store refuse the next append. Its
    // error names the bound in bytes, and a record dated the next day still goes in.
    fs::resize_file(folder / "2026-12-13.hist", kMaxDayFileBytes);
    HistoryStore full(At());
    EXPECT_FALSE(full.Append(Probe(kToday + 1)));
    EXPECT_NE(full.LastError().find(std::to_string(kMaxDayFileBytes) + " bytes"), std::string::npos);
    EXPECT_TRUE(full.Append(Probe(kToday + kDay)));  // the next day has room
}

}  // namespace
}  // namespace pelorin::testing
