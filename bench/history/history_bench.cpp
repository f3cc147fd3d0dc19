// 90 days of 5 s probes of one server (about 1.55 million records) through the history
// store, natively or under Wine:
//   history_bench FOLDER [DAYS] [INTERVAL_S]
// Writes the first records durably (each on the disk before the next, as the console does)
// to time one probe's write, the rest in bulk through the same store with the disk's flush
// left out, then reads the last 30 days back and computes the figures the history window
// shows: up share over 24 h, 7 and 30 days, the outages, and an hourly round-trip chart.
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include "history/history_figures.h"
#include "history/history_store.h"

namespace {

using Clock = std::chrono::steady_clock;
constexpr std::int64_t kDay = 86400000;

double SecondsSince(Clock::time_point start) {
    return std::chrono::duration<double>(Clock::now() - start).count();
}

// Writes without the flush to the disk: the bulk of the 90 days is set up at the speed of
// the file system, not of the disk.
class BulkFile : public pelorin::DurableFile {
public:
    explicit BulkFile(const std::filesystem::path& path)
        : out(path, std::ios::binary | std::ios::app), size(std::filesystem::file_size(path)) {}
    std::uint64_t Size() const override { return size; }
    bool WriteAt(std::uint64_t, const void* data, std::size_t bytes, std::string&) override {
        out.write(static_cast<const char*>(data), static_cast<std::streamsize>(bytes));
        size += bytes;
        return static_cast<bool>(out);
    }
    bool Truncate(std::uint64_t, std::string&) override { return false; }

private:
    std::ofstream out;
    std::uint64_t size;
};

pelorin::HistoryRecord Probe(std::int64_t timeMs, std::uint64_t n) {
    pelorin::HistoryRecord record;
    record.timeMs = timeMs;
    // A failure now and then, in runs, so that outages exist.
    record.reason = (n % 20000) < 3 ? 4 : 0;
    record.connectMs = 1 + static_cast<std::uint32_t>(n % 3);
    record.greetingMs = record.connectMs + 1;
    record.totalMs = 3 + static_cast<std::uint32_t>(n % 17);
    return record;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: history_bench FOLDER [DAYS] [INTERVAL_S]\n");
        return 64;
    }
    const std::filesystem::path folder = argv[1];
    const int days = argc > 2 ? std::atoi(argv[2]) : 90;
    const int interval = argc > 3 ? std::atoi(argv[3]) : 5;
    std::filesystem::remove_all(folder);
    std::filesystem::create_directories(folder);

    const std::int64_t end = 20800 * kDay;
    const std::int64_t start = end - days * kDay;
    const std::int64_t step = interval * 1000LL;
    const std::uint64_t total = static_cast<std::uint64_t>((end - start) / step);

    // The last day's first 200 probes, durably, as the console writes them.
    constexpr int kTimed = 200;
    pelorin::HistoryStore::Options options;
    options.folder = folder;
    options.retentionDays = days + 1;
    options.open = [](const std::filesystem::path& path, std::string& error) -> std::unique_ptr<pelorin::DurableFile> {
        if (!pelorin::OpenDurableFile(path, error)) return nullptr;  // creates it
        return std::make_unique<BulkFile>(path);
    };
    auto bulkStarted = Clock::now();
    std::uint64_t n = 0;
    {
        pelorin::HistoryStore bulk(options);
        for (std::int64_t t = start; t < end - kTimed * step; t += step, ++n) {
            if (!bulk.Append(Probe(t, n))) {
                std::fprintf(stderr, "append failed: %s\n", bulk.LastError().c_str());
                return 1;
            }
            if (Probe(t, n).reason != 0 && (n % 20000) == 1) {
                pelorin::HistoryRecord alarm = Probe(t, n);
                alarm.kind = pelorin::HistoryKind::kAlarm;
                bulk.Append(alarm);
            }
            if ((n % 20000) == 3) {
                pelorin::HistoryRecord recovered = Probe(t, n);
                recovered.kind = pelorin::HistoryKind::kRecovered;
                bulk.Append(recovered);
            }
        }
    }
    const double bulkSeconds = SecondsSince(bulkStarted);

    options.open = pelorin::OpenDurableFile;
    pelorin::HistoryStore store(options);
    const auto durableStarted = Clock::now();
    for (std::int64_t t = end - kTimed * step; t < end; t += step, ++n) {
        if (!store.Append(Probe(t, n))) {
            std::fprintf(stderr, "append failed: %s\n", store.LastError().c_str());
            return 1;
        }
    }
    const double perWriteMs = SecondsSince(durableStarted) * 1000.0 / kTimed;

    std::uint64_t bytes = 0;
    std::size_t files = 0;
    for (const auto& entry : std::filesystem::directory_iterator(folder)) {
        bytes += entry.file_size();
        ++files;
    }

    const auto openStarted = Clock::now();
    const pelorin::HistoryStore::Reading month = store.Read(end - 30 * kDay, end);
    const double readSeconds = SecondsSince(openStarted);
    const auto up1 = pelorin::UpPercent(month.records, end - kDay, end);
    const auto up7 = pelorin::UpPercent(month.records, end - 7 * kDay, end);
    const auto up30 = pelorin::UpPercent(month.records, end - 30 * kDay, end);
    const auto outages = pelorin::Outages(month.records);
    const auto chart = pelorin::RoundTripBuckets(month.records, end - 30 * kDay, end, 3600000);
    const double openSeconds = SecondsSince(openStarted);

    std::printf("records written      %llu (%d days at %d s), set up in %.2f s\n",
                static_cast<unsigned long long>(total), days, interval, bulkSeconds);
    std::printf("one durable write    %.3f ms (mean of %d)\n", perWriteMs, kTimed);
    std::printf("on disk              %.1f MB in %zu day files\n", bytes / 1e6, files);
    std::printf("30 days read         %zu records in %.3f s (%zu damaged)\n", month.records.size(),
                readSeconds, month.damagedBlocks);
    std::printf("30-day figures       %.3f s in all: up %.3f / %.3f / %.3f %%, %zu outages, %zu buckets\n",
                openSeconds, up1.value_or(-1), up7.value_or(-1), up30.value_or(-1), outages.size(),
                chart.size());
    return 0;
}
