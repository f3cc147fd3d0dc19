/*
 * Keeps one server's history as day files named after the UTC day of each record. Append opens the
 * file of the record's day and writes the block after the last whole one, advancing only on
 * success. Read gathers the files whose days meet the span, decodes them and sorts the records by
 * time. DropExpired deletes whole day files before the retention. OpenDayFile and Append share the
 * open file, its day and its count of good bytes, and DropExpired closes that file when it removes
 * its day.
 */
#include "history/history_store.h"

#include <algorithm>
#include <cstdio>
#include <system_error>

#include "core/time_of_day.h"
#include "history/whole_file.h"

namespace pelorin {
namespace {

constexpr std::int64_t kMsPerDay = 86400000;
constexpr std::string_view kDayFileSuffix = ".hist";

std::int64_t DayOf(std::int64_t timeMs) {
    // Floor division, so a time before 1970 falls on the day before: -1 gives (-1 - 86400000 + 1)
    // / 86400000 = -1, not 0.
    return timeMs >= 0 ? timeMs / kMsPerDay : (timeMs - kMsPerDay + 1) / kMsPerDay;
}

// The day a file name stands for; false for a file that is not a day file.
bool DayOfFileName(const std::string& name, std::int64_t& day) {
    int year = 0, month = 0, dayOfMonth = 0;
    char tail[8] = {};
    // The length check allows exactly fifteen characters, and the text read into tail must be the
    // suffix itself.
    if (name.size() != 10 + kDayFileSuffix.size() ||
        std::sscanf(name.c_str(), "%4d-%2d-%2d%7s", &year, &month, &dayOfMonth, tail) != 4 ||
        tail != kDayFileSuffix) {
        return false;
    }
    // Days from the civil date (the inverse of CivilDayFromDays).
    const int y = year - (month <= 2);
    const int era = (y >= 0 ? y : y - 399) / 400;
    const unsigned yearOfEra = static_cast<unsigned>(y - era * 400);
    const unsigned dayOfYear =
        static_cast<unsigned>((153 * (month > 2 ? month - 3 : month + 9) + 2) / 5 + dayOfMonth - 1);
    const unsigned dayOfEra = yearOfEra * 365 + yearOfEra / 4 - yearOfEra / 100 + dayOfYear;
    day = static_cast<std::int64_t>(era) * 146097 + dayOfEra - 719468;
    // Spelling the day back refuses a name that parses but is not canonical: 2024-02-30.hist
    // yields the day of 2024-03-01, whose name differs.
    return HistoryStore::DayFileName(day * kMsPerDay) == name;
}

}  // namespace

HistoryStore::HistoryStore(Options value) : options(std::move(value)) {
    // A retention out of range is clamped to 1 to 3650 days rather than refused.
    options.retentionDays = std::clamp(options.retentionDays, kMinRetentionDays, kMaxRetentionDays);
}

std::string HistoryStore::DayFileName(std::int64_t timeMs) {
    const CalendarDay date = CivilDayFromDays(DayOf(timeMs));
    char name[32];
    std::snprintf(name, sizeof name, "%04d-%02d-%02d", date.year, date.month, date.day);
    return name + std::string(kDayFileSuffix);
}

bool HistoryStore::OpenDayFile(std::int64_t day) {
    if (file && openDay == day) return true;
    file.reset();
    std::error_code ignored;
    // A failure here is left to the open below, which reports it in lastError.
    std::filesystem::create_directories(options.folder, ignored);
    file = options.open(options.folder / DayFileName(day * kMsPerDay), lastError);
    if (!file) return false;
    openDay = day;
    // A torn block left by a crash is written over.
    goodBytes = file->Size() / kHistoryRecordBytes * kHistoryRecordBytes;
    return true;
}

bool HistoryStore::Append(const HistoryRecord& record) {
    if (!OpenDayFile(DayOf(record.timeMs))) return false;
    // The bound is 4 * 86400 * 32 bytes, room for 345600 records in one day.
    if (goodBytes + kHistoryRecordBytes > kMaxDayFileBytes) {
        lastError = "the day's history file has reached its bound of " +
                    std::to_string(kMaxDayFileBytes) + " bytes";
        return false;
    }
    const HistoryBlock block = EncodeHistoryRecord(record);
    // goodBytes moves only after a successful write, so a failed append is retried at the same
    // offset.
    if (!file->WriteAt(goodBytes, block.data(), block.size(), lastError)) return false;
    goodBytes += kHistoryRecordBytes;
    lastError.clear();
    return true;
}

HistoryStore::Reading HistoryStore::Read(std::int64_t fromMs, std::int64_t toMs) const {
    Reading reading;
    std::error_code error;
    std::vector<std::pair<std::int64_t, std::filesystem::path>> days;
    for (const auto& entry : std::filesystem::directory_iterator(options.folder, error)) {
        std::int64_t day = 0;
        if (!DayOfFileName(entry.path().filename().string(), day)) continue;
        // Days are compared inclusively here; the exact half-open span is applied to each record
        // below.
        if (day < DayOf(fromMs) || day > DayOf(toMs)) continue;
        days.emplace_back(day, entry.path());
    }
    std::sort(days.begin(), days.end());
    for (const auto& [day, path] : days) {
        std::string bytes;
        if (!ReadWholeFile(path, bytes)) {
            reading.unreadableFiles.push_back(path);
            continue;
        }
        const auto* data = reinterpret_cast<const std::uint8_t*>(bytes.data());
        const std::size_t whole = bytes.size() / kHistoryRecordBytes;
        // A trailing partial block counts as one damaged block.
        if (bytes.size() % kHistoryRecordBytes != 0) ++reading.damagedBlocks;
        for (std::size_t i = 0; i < whole; ++i) {
            const auto record = DecodeHistoryRecord(data + i * kHistoryRecordBytes);
            if (!record) {
                ++reading.damagedBlocks;
            } else if (record->timeMs >= fromMs && record->timeMs < toMs) {
                reading.records.push_back(*record);
            }
        }
    }
    // Each day file is in time order unless the clock went back: keep the order stable.
    std::stable_sort(reading.records.begin(), reading.records.end(),
                     [](const HistoryRecord& a, const HistoryRecord& b) { return a.timeMs < b.timeMs; });
    return reading;
}

std::size_t HistoryStore::DropExpired(std::int64_t nowMs) {
    // With 90 days of retention and today as day 20000, files before day 19910 go, keeping today
    // and the 90 days before it.
    const std::int64_t firstKept = DayOf(nowMs) - options.retentionDays;
    std::size_t removed = 0;
    std::error_code error;
    std::vector<std::filesystem::path> expired;
    for (const auto& entry : std::filesystem::directory_iterator(options.folder, error)) {
        std::int64_t day = 0;
        if (DayOfFileName(entry.path().filename().string(), day) && day < firstKept) {
            expired.push_back(entry.path());
        }
    }
    std::sort(expired.begin(), expired.end());
    for (const std::filesystem::path& path : expired) {
        // The handle is dropped before its file is removed; OpenDayFile reopens on the next Append
        // because file is then empty.
        if (openDay != INT64_MIN && path.filename() == DayFileName(openDay * kMsPerDay)) file.reset();
        if (std::filesystem::remove(path, error)) ++removed;
    }
    return removed;
}

}  // namespace pelorin
